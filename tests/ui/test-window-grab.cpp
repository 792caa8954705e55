// The window as the offscreen platform draws it, with the defaults the
// window loads with selected. With SFFT_WINDOW_SHOT set to a file name the
// picture is also saved there; docs/window.png is made this way.
#include "tests/ui/form_fixture.h"

#include <QImage>

#include <cstdlib>

TEST_F(FormTest, GrabShowsTheWholeClientAreaInItsDesignColours) {
    form.AddItem("pulse", 0);
    form.AddItem("default", 1);
    form.Select(0);
    form.WindType->setCurrentRow(1);
    form.FFTSize->setCurrentRow(4);
    form.DoFFT->setChecked(true);
    form.show();

    const QImage shot = form.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(673, 558));
    EXPECT_EQ(shot.pixelColor(660, 8), QColor(0, 128, 128)) << "the window's own background";
    EXPECT_EQ(shot.pixelColor(200, 100), QColor(192, 255, 255)) << "inside the plot";
    EXPECT_EQ(shot.pixelColor(200, 400), form.palette().color(QPalette::WindowText))
        << "inside the waterfall";
    if (const char* path = std::getenv("SFFT_WINDOW_SHOT")) {
        EXPECT_TRUE(shot.save(path)) << path;
    }
}
