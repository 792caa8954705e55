// The plot keeps its grid and puts it back over what the last pass drew
// instead of clearing and drawing it again: every pass must still leave
// exactly the picture that clearing and drawing afresh would, whatever
// changed or was drawn between passes, and the screen must get all of it.
#include "display/frame_drawing.h"

#include "design_surfaces.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using LevelOf = std::function<float(std::int32_t)>;

// Levels all over the plot, so that the trace covers most of it.
LevelOf Noisy(bool spectrumMode, unsigned seed) {
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng, spectrumMode](std::int32_t) {
        std::uniform_real_distribution<float> dist(spectrumMode ? 0.0f : -150.0f,
                                                   spectrumMode ? 110.0f : 150.0f);
        return dist(*rng);
    };
}

// A tone: one bin high, the rest below the plot, so that a pass draws over
// a few columns only.
LevelOf Tone(std::int32_t bin, float level) {
    return [bin, level](std::int32_t i) { return i == bin ? level : 0.0f; };
}

// Two tones far apart: what a pass draws is a small part of the rectangle
// that holds it.
LevelOf TwoTones(std::int32_t bin1, std::int32_t bin2, float level) {
    return [=](std::int32_t i) { return i == bin1 || i == bin2 ? level : 0.0f; };
}

// The same pass drawn on a new plot, which has no grid kept: cleared and
// drawn afresh, as every pass was before the grid was kept.
QImage DrawnAfresh(const AnalyserState& s, float prevLevel, float scaleWidth, Colour back,
                   bool spectrumMode, const std::vector<float>& levels) {
    auto fresh = std::make_unique<AnalyserState>();
    fresh->FFTPoints = s.FFTPoints;
    fresh->BaseY = s.BaseY;
    fresh->DBScale = s.DBScale;
    fresh->WFGainFactor = s.WFGainFactor;
    fresh->PrevLevel = prevLevel;
    PictureBox display;
    PictureBox wfall;
    MakeDisplay(display, s.FFTPoints);
    display.SetBackColour(back);
    display.SetScaleWidth(scaleWidth);
    MakeWfall(wfall, s.FFTPoints);
    DrawGrid(*fresh, display, spectrumMode);
    for (std::int32_t i = 0; i <= fresh->FFTPoints / 2; ++i) {
        DrawBin(*fresh, display, wfall, i, levels[static_cast<std::size_t>(i)], spectrumMode);
    }
    return display.Image();
}

struct Step {
    std::string what;
    std::function<void(AnalyserState&, PictureBox&)> before; // settings or drawing between passes
    bool spectrumMode;
    LevelOf levelOf;
};

void SetSize(AnalyserState& s, PictureBox& display, std::int32_t n) {
    s.FFTPoints = n;
    display.SetScaleWidth(static_cast<float>(n / 2));
}

std::vector<Step> Steps() {
    const auto nothing = [](AnalyserState&, PictureBox&) {};
    return {
        {"first pass at N = 64", nothing, true, Noisy(true, 1)},
        {"a noisy pass over it", nothing, true, Noisy(true, 2)},
        {"a tone after noise", nothing, true, Tone(8, 100)},
        {"the tone moves", nothing, true, Tone(20, 90)},
        {"the same tone again", nothing, true, Tone(20, 90)},
        {"two tones far apart", nothing, true, TwoTones(2, 30, 100)},
        {"two other tones", nothing, true, TwoTones(1, 31, 70)},
        {"something drawn between passes",
         [](AnalyserState&, PictureBox& d) {
             d.Line(0, 0, 32, 273.374f, 0xff);
             d.LineBox(3, 50, 9, 120, 0xff00);
             d.PSet(31, 5, 0xff0000);
         },
         true, Tone(20, 90)},
        {"N = 512", [](AnalyserState& s, PictureBox& d) { SetSize(s, d, 512); }, true,
         Tone(64, 100)},
        {"two tones at 512", nothing, true, TwoTones(10, 250, 95)},
        {"noise at 512 after them", nothing, true, Noisy(true, 3)},
        {"two tones at 512 again", nothing, true, TwoTones(10, 250, 95)},
        {"one tone after them", nothing, true, Tone(128, 60)},
        {"N = 1024, plain lines", [](AnalyserState& s, PictureBox& d) { SetSize(s, d, 1024); },
         true, Tone(128, 100)},
        {"noise at 1024", nothing, true, Noisy(true, 4)},
        {"time mode", nothing, false, Noisy(false, 5)},
        {"time mode again", nothing, false, Noisy(false, 6)},
        {"a quiet time trace", nothing, false, [](std::int32_t) { return 0.0f; }},
        {"spectrum mode again", nothing, true, Tone(100, 80)},
        {"another base line",
         [](AnalyserState& s, PictureBox&) {
             s.BaseY = 200;
             s.DBScale = 2;
         },
         true, Tone(100, 80)},
        {"and back", [](AnalyserState& s, PictureBox&) { s.BaseY = 273, s.DBScale = 2.73f; }, true,
         Noisy(true, 7)},
        {"another background colour",
         [](AnalyserState&, PictureBox& d) { d.SetBackColour(MakeColour(10, 20, 30)); }, true,
         Tone(3, 100)},
        {"N = 65536", [](AnalyserState& s, PictureBox& d) { SetSize(s, d, 65536); }, true,
         Tone(8192, 100)},
        {"noise at 65536", nothing, true, Noisy(true, 8)},
        {"the tone at 65536 after noise", nothing, true, Tone(8192, 100)},
        {"two tones at 65536", nothing, true, TwoTones(100, 32000, 100)},
        {"one tone after them", nothing, true, Tone(16000, 50)},
    };
}

} // namespace

// Both ways a pass can end: its changes handed to painting (as the run
// loop's frames do, which is where the plot gathers what it will write back)
// or held for a later frame (as passes within one refresh are).
TEST(KeptGrid, EveryPassLeavesThePictureThatDrawingAfreshWould) {
    for (const bool shownEachPass : {true, false}) {
        auto s = StartedState(64);
        PictureBox display;
        PictureBox wfall;
        MakeDisplay(display, 64);
        MakeWfall(wfall, 64);
        for (const Step& step : Steps()) {
            step.before(*s, display);
            if (wfall.ScaleWidth() != display.ScaleWidth()) {
                wfall.SetScaleWidth(display.ScaleWidth());
            }
            std::vector<float> levels;
            for (std::int32_t i = 0; i <= s->FFTPoints / 2; ++i) {
                levels.push_back(step.levelOf(i));
            }
            const QImage expected = DrawnAfresh(*s, s->PrevLevel, display.ScaleWidth(),
                                                display.BackColour(), step.spectrumMode, levels);
            DrawGrid(*s, display, step.spectrumMode);
            for (std::int32_t i = 0; i <= s->FFTPoints / 2; ++i) {
                DrawBin(*s, display, wfall, i, levels[static_cast<std::size_t>(i)],
                        step.spectrumMode);
            }
            NextWFRow(*s, wfall);
            ASSERT_EQ(display.Image(), expected)
                << step.what << (shownEachPass ? ", shown each pass" : ", held");
            if (shownEachPass) {
                display.ShowChanges();
            } else {
                display.HoldChanges();
            }
        }
    }
}

TEST(KeptGrid, IsPutBackOnlyForTheValuesItWasDrawnWith) {
    auto s = StartedState(64);
    PictureBox display;
    MakeDisplay(display, 64);
    DrawGrid(*s, display, true);
    const PictureBox::BackdropKey kept{1.0f, s->BaseY, s->DBScale};
    EXPECT_TRUE(display.RestoreBackdrop(kept));
    EXPECT_FALSE(display.RestoreBackdrop({0.0f, s->BaseY, s->DBScale})) << "time mode";
    EXPECT_FALSE(display.RestoreBackdrop({1.0f, 200, s->DBScale})) << "another base line";
    EXPECT_FALSE(display.RestoreBackdrop({1.0f, s->BaseY, NAN})) << "not a number";
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"scale width", [&] { display.SetScaleWidth(32); }},
        {"scale height", [&] { display.SetScaleHeight(273.374f); }},
        {"scale", [&] { display.SetScale(0, 0, 32, 273.374f); }},
        {"rows as bands", [&] { display.SetRowBands(false); }},
        {"background colour", [&] { display.SetBackColour(kDisplayBack); }},
        {"geometry", [&] { display.SetOuterGeometry(32, 8, 512, 273); }},
    };
    for (const Change& c : changes) {
        DrawGrid(*s, display, true);
        ASSERT_TRUE(display.RestoreBackdrop(kept)) << c.what;
        c.make();
        EXPECT_FALSE(display.RestoreBackdrop(kept)) << c.what;
    }
}

// What the window shows of the plot after each pass: only what changed is
// repainted, and that must be all that changed.
TEST(KeptGrid, TheScreenGetsEveryPixelThatChanged) {
    QWidget window;
    window.resize(600, 300);
    auto* display = new PictureBox(&window);
    MakeDisplay(*display, 64);
    PictureBox wfall;
    MakeWfall(wfall, 64);
    auto s = StartedState(64);
    window.show();
    QCoreApplication::processEvents();
    const QRect inner = display->geometry().adjusted(PictureBox::kBorder, PictureBox::kBorder,
                                                     -PictureBox::kBorder, -PictureBox::kBorder);
    for (const Step& step : Steps()) {
        if (step.what.find("N = ") == 0) {
            continue; // one size is enough here
        }
        step.before(*s, *display);
        DrawGrid(*s, *display, step.spectrumMode);
        for (std::int32_t i = 0; i <= s->FFTPoints / 2; ++i) {
            DrawBin(*s, *display, wfall, i, step.levelOf(i), step.spectrumMode);
        }
        display->ShowChanges();
        const QImage shown =
            window.screen()
                ->grabWindow(window.winId(), inner.x(), inner.y(), inner.width(), inner.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown, display->Image()) << step.what;
    }
}

// Any picture can be kept, also one whose rows are not all one colour, and
// comes back exactly after drawing that covers little or much of it.
TEST(KeptGrid, AnyKeptPictureComesBackExactly) {
    PictureBox box;
    MakeDisplay(box, 64);
    box.Line(0, 0, 32, 273.374f, 0x123456);
    box.LineBox(5, 40, 12, 200, 0xff);
    box.PSet(20, 100, 0xff00);
    const PictureBox::BackdropKey key{7, 8, 9};
    box.KeepBackdrop(key);
    const QImage kept = box.Image().copy();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(-2, 34);
    std::uniform_real_distribution<float> y(-5, 280);
    for (int round = 0; round < 20; ++round) {
        // Few strokes leave most of their bounding rectangle alone; many
        // cover it.
        const int strokes = round % 2 == 0 ? 2 : 60;
        for (int i = 0; i < strokes; ++i) {
            const float x1 = x(rng);
            box.Line(x1, y(rng), x1 + 0.5f, y(rng), 0);
            box.LineBox(x1, y(rng), x1 + 1, y(rng), 0xff0000);
            box.PSet(x(rng), y(rng), 0xffffff);
        }
        ASSERT_NE(box.Image(), kept);
        ASSERT_TRUE(box.RestoreBackdrop(key));
        ASSERT_EQ(box.Image(), kept) << "round " << round;
    }
}
