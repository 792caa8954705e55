// The cursor readout through the window's mouse handlers and a real mouse.
#include "tests/ui/form_fixture.h"

#include <QTest>

namespace {

constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kMiddle = 4;
constexpr int kShift = 1;

// The window after Start at N = 1024: both surfaces 512 units across, the
// plot's base line at its height, 273, and 2.73 units per dB.
struct Readout : FormTest {
    Readout() {
        form.Display->SetScaleWidth(512);
        form.Wfall->SetScaleWidth(512);
        form.State().BaseY = 273;
        form.State().DBScale = static_cast<float>(273 / 100.0);
    }
    static float YOfLevel(double db) { return static_cast<float>(273 - db * (273 / 100.0)); }
    QString Caption() const { return form.CsrLoc->text(); }
};

} // namespace

TEST_F(Readout, LeftPressThenMoveOverThePlot) {
    form.Display_MouseDown(kLeft, 0, 64, 100);
    EXPECT_EQ(form.State().MarkerFreq, 500.0f);
    EXPECT_EQ(Caption(), "") << "a press does not refresh the caption";
    form.Display_MouseMove(0, 0, 128, YOfLevel(45.67));
    EXPECT_EQ(Caption(), "1000.0Hz  (500.0Hz  )45.7dB");
}

TEST_F(Readout, LeftPressThenMoveOverTheWaterfall) {
    form.Wfall_MouseDown(kLeft, 0, 64, 10);
    EXPECT_EQ(form.State().MarkerFreq, 500.0f);
    form.Wfall_MouseMove(kLeft, 0, 128, 10);
    EXPECT_EQ(Caption(), "1000.0Hz  (500.0Hz  )-999.dB");
    EXPECT_EQ(form.State().CsrLevel, -999.0f);
}

TEST_F(Readout, TheWaterfallConvertsWithThePlotsScaleWidth) {
    form.Wfall->SetScaleWidth(4096);
    form.Wfall_MouseMove(0, 0, 128, 0);
    EXPECT_EQ(form.State().CsrFreq, 1000.0f);
}

TEST_F(Readout, OnlyTheLeftButtonMovesTheMarkerWhateverTheShiftState) {
    form.Display_MouseDown(kLeft, kShift, 64, 0);
    EXPECT_EQ(form.State().MarkerFreq, 500.0f);
    form.Display_MouseDown(kRight, 0, 256, 0);
    form.Wfall_MouseDown(kMiddle, 0, 256, 0);
    form.Wfall_MouseDown(kRight, kShift, 256, 0);
    EXPECT_EQ(form.State().MarkerFreq, 500.0f);
    form.Wfall_MouseDown(kLeft, kShift, 32, 0);
    EXPECT_EQ(form.State().MarkerFreq, 250.0f);
}

TEST_F(Readout, NegativeOffsetLeftOfTheMarker) {
    form.Display_MouseDown(kLeft, 0, 64, 0);
    form.Display_MouseMove(0, 0, 32, 273);
    EXPECT_EQ(Caption(), "250.0Hz  (-250.0Hz  ).dB");
}

TEST_F(Readout, BeforeStartTheLevelIsMinusYOverDBScale) {
    form.State().BaseY = 0;
    form.Display_MouseMove(0, 0, 128, 100);
    EXPECT_EQ(Caption(), "1000.0Hz  (1000.0Hz  )-36.6dB");
}

// Real mouse events: the plot's border is 2 pixels, and with 508 units
// across its 508-pixel drawing area one unit is one pixel.
TEST_F(Readout, RealMouseOverThePlot) {
    form.Display->SetScaleWidth(507); // one unit per pixel step across the 508-pixel plot
    form.show();
    QTest::mousePress(form.Display, Qt::LeftButton, {}, QPoint(2 + 64, 2 + 50));
    QTest::mouseRelease(form.Display, Qt::LeftButton, {}, QPoint(2 + 64, 2 + 50));
    EXPECT_FLOAT_EQ(form.State().MarkerFreq, 64 * 4000.0f / 507); // 504.931 Hz
    // Qt sends no move to where the cursor already is, as it may be when
    // the test is repeated in one process: come from elsewhere.
    QTest::mouseMove(form.Display, QPoint(2 + 127, 2 + 1));
    QTest::mouseMove(form.Display, QPoint(2 + 128, 2 + 0));
    EXPECT_EQ(Caption(), "1009.9Hz  (504.9Hz  )100.dB");
}

TEST_F(Readout, RealRightPressOverTheWaterfallLeavesTheMarker) {
    form.show();
    form.Display_MouseDown(kLeft, 0, 64, 0);
    QTest::mousePress(form.Wfall, Qt::RightButton, {}, QPoint(300, 50));
    QTest::mouseRelease(form.Wfall, Qt::RightButton, {}, QPoint(300, 50));
    EXPECT_EQ(form.State().MarkerFreq, 500.0f);
    QTest::mousePress(form.Wfall, Qt::LeftButton, {}, QPoint(300, 50));
    QTest::mouseRelease(form.Wfall, Qt::LeftButton, {}, QPoint(300, 50));
    EXPECT_NE(form.State().MarkerFreq, 500.0f);
}
