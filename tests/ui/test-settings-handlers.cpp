// Loading the defaults and the handlers that change the analysis.
#include "tests/ui/loaded_form.h"

#include "analysis/window_tables.h"
#include "ui/scroll_rules.h"

#include <QTest>

namespace {

// The Hamming table for n, built the way the program builds it.
std::unique_ptr<AnalyserState> HammingFor(std::int32_t n) {
    // Builds a fresh state with only FFTPoints set and runs WindHamming on it. That gives a
    // reference table to compare with the form's own table.
    auto reference = std::make_unique<AnalyserState>();
    reference->FFTPoints = n;
    WindHamming(*reference);
    return reference;
}

// Only the first n entries are compared. Entries left past n by an earlier, larger size do not
// affect the result.
bool SameWindow(const AnalyserState& a, const AnalyserState& b, std::int32_t n) {
    return std::equal(a.WindTable.begin(), a.WindTable.begin() + n, b.WindTable.begin());
}

// Returns true for an empty array as well, since all_of holds on no elements.
bool AllZero(const auto& array) {
    return std::all_of(array.begin(), array.end(), [](auto v) { return v == 0; });
}

// Adds nothing to LoadedForm, so each test starts from the form as loaded.
struct Settings : LoadedForm {};

} // namespace

// Start has not run yet, so BaseY and hWaveIn are still 0; Start later sets BaseY to 273. The plot
// is half as wide as the block: 1024 points give a ScaleWidth of 512.
TEST_F(Settings, StateAfterLoad) {
    EXPECT_EQ(form.Count(), 1);
    EXPECT_EQ(form.SelectedIndex(), 0);
    EXPECT_EQ(form.WindType->currentRow(), 1);
    EXPECT_EQ(form.FFTSize->currentRow(), 4);
    EXPECT_TRUE(form.DoFFT->isChecked());
    EXPECT_FALSE(form.SubtrAv->isChecked());
    EXPECT_EQ(form.Display->ScaleWidth(), 512);
    EXPECT_EQ(form.Display->ScaleHeight(), 273.374f) << "the plot's height scale is never changed";
    EXPECT_EQ(form.Wfall->ScaleWidth(), 512);
    EXPECT_EQ(form.Wfall->ScaleHeight(), 168);
    EXPECT_EQ(s().FFTPoints, 1024);
    EXPECT_TRUE(SameWindow(s(), *HammingFor(1024), 1024));
    EXPECT_TRUE(AllZero(s().BufA) && AllZero(s().BufB) && AllZero(s().FFTData));
    EXPECT_EQ(s().WFRow, 0);
    EXPECT_EQ(s().DBScale, 2.73f);
    EXPECT_EQ(s().pa, 0);
    EXPECT_EQ(s().WFGainFactor, 1.0f);
    EXPECT_EQ(s().WFThreshLevel, 0.0f);
    EXPECT_EQ(s().BaseY, 0.0f);
    EXPECT_EQ(s().hWaveIn, 0u);
    EXPECT_EQ(s().PingPongFlag, 0);
    EXPECT_EQ(s().Paused, 0);
    EXPECT_EQ(s().MarkerFreq, 0.0f);
    EXPECT_EQ(form.ShowPa->text(), "0");
    EXPECT_EQ(ends, 0);
}

// Loading paints nothing on the plot. Two opposite corners match, and an inner pixel keeps the
// plot's background colour.
TEST_F(Settings, LoadDrawsNothing) {
    const QImage display = form.Display->Image();
    EXPECT_EQ(display.pixel(0, 0), display.pixel(507, 268));
    EXPECT_EQ(form.Display->PixelAt(100, 100), MakeColour(192, 255, 255));
}

// The program ends as a failure once the box is closed, so that whatever
// started it learns that it could not run.
TEST(SettingsLoad, NoUsableDeviceEndsAsAFailureBeforeAnythingElse) {
    // Pairs a label for failure messages with the device list the scripted wave-in offers.
    struct Case {
        const char* what;
        std::vector<ScriptedDevice> devices;
    };
    const Case cases[] = {
        {"no device at all", {}},
        {"none records mono 16-bit at 8000 Hz", {{"Line in", 0}}},
    };
    for (const Case& c : cases) {
        DeviceScript script;
        script.devices = c.devices;
        ScriptedWaveIn waveIn(script);
        std::vector<ExitStatus> endings;
        Form1 form(waveIn, [&](ExitStatus status) { endings.push_back(status); });
        std::string seen;
        // The box is modal, so Form1_Load blocks inside it. This timer fires from the box's own
        // event loop: it reads the text, checks that no ending was reported yet, then accepts the
        // box so Form1_Load can return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = box->text().toStdString();
            EXPECT_TRUE(endings.empty()) << c.what << ": ended before the box was closed";
            box->accept();
        });
        form.Form1_Load();
        EXPECT_EQ(seen, "You have no audio input devices!") << c.what;
        EXPECT_EQ(endings, std::vector<ExitStatus>{ExitStatus::Failure}) << c.what;
        // An unselected size list and a zero FFTPoints show that loading stopped right after the
        // device check.
        EXPECT_EQ(form.FFTSize->currentRow(), -1)
            << c.what << ": nothing after the device list runs";
        EXPECT_EQ(form.State().FFTPoints, 0) << c.what;
    }
}

TEST_F(Settings, ScrollBarRules) {
    struct Case {
        int position;
        float gain;
        float threshold;
    };
    // Threshold is (position - 10) / 10: 1 gives -0.9 and 20 gives 1.0. Gain is the fourth root of
    // the position: 16 gives 2.0 and 10 gives 1.7782794. The comparisons are exact, so the handler
    // and the helpers must produce identical floats.
    const Case cases[] = {{1, 1.0f, -0.9f},
                          {2, 1.1892071f, -0.8f},
                          {10, 1.7782794f, 0.0f},
                          {16, 2.0f, 0.6f},
                          {20, 2.1147425f, 1.0f}};
    for (const Case& c : cases) {
        form.WFGain->setValue(c.position);
        form.WFThresh->setValue(c.position);
        EXPECT_EQ(s().WFGainFactor, c.gain) << c.position;
        EXPECT_EQ(s().WFThreshLevel, c.threshold) << c.position;
        EXPECT_EQ(GainFactorOf(c.position), c.gain);
        EXPECT_EQ(ThreshLevelOf(c.position), c.threshold);
    }
}

TEST_F(Settings, GainAndThresholdRepaintTheStrip) {
    const Colour before = form.ShowPal->PixelAt(6, 0);
    // Position 20 gives threshold 1.0, so every strip row maps to white. Row 0 and row 164 are
    // both checked.
    form.WFThresh->setValue(20); // every row's value is 1 or more: white in map 0
    EXPECT_NE(form.ShowPal->PixelAt(6, 0), before);
    EXPECT_EQ(form.ShowPal->PixelAt(6, 0), MakeColour(255, 255, 255));
    EXPECT_EQ(form.ShowPal->PixelAt(6, 164), MakeColour(255, 255, 255));
}

TEST_F(Settings, FivePalettePressesLeaveTheThirdMap) {
    // Each press advances pa through 0, 1, 2 and wraps. Five presses from 0 end on 2.
    const int expected[] = {1, 2, 0, 1, 2};
    for (int pa : expected) {
        QTest::mouseClick(form.WFCo, Qt::LeftButton);
        EXPECT_EQ(s().pa, pa);
    }
}

TEST_F(Settings, PalettePressTakesGainAndThresholdFromTheBars) {
    // With signals blocked, the bars' own handlers never run. The palette press must therefore
    // read the positions itself: 16 gives gain 2.0 and 1 gives threshold -0.9, as in the rules
    // above.
    form.WFGain->blockSignals(true); // positions changed without their Change
    form.WFGain->setValue(16);
    form.WFThresh->blockSignals(true);
    form.WFThresh->setValue(1);
    QTest::mouseClick(form.WFCo, Qt::LeftButton);
    EXPECT_EQ(s().WFGainFactor, 2.0f);
    EXPECT_EQ(s().WFThreshLevel, -0.9f);
}

TEST_F(Settings, WindowChoiceBuildsItsTable) {
    // For Hanning at 1024 points, entry 0 is 0 and the middle entry, 512, is 1.
    form.WindType->setCurrentRow(2);
    EXPECT_EQ(s().WindTable[0], 0.0f) << "Hanning";
    EXPECT_EQ(s().WindTable[512], 1.0f);
    form.WindType->setCurrentRow(0);
    EXPECT_EQ(s().WindTable[0], 0.5f) << "None";
    // Clearing the selection leaves the last table as it was.
    form.WindType->setCurrentRow(-1); // no entry: the table stays
    EXPECT_EQ(s().WindTable[0], 0.5f);
}

TEST_F(Settings, SizeChangeClearsBuffersAndReturnsToHamming) {
    // Non-zero fills mark which entries the size change clears. At 512 points, BufA and BufB are
    // zeroed over indices 0 to 512 and FFTData over 1 to 1026. Index 0 and index 1027 keep their
    // fill.
    form.WindType->setCurrentRow(3);
    s().BufA.fill(5);
    s().BufB.fill(-5);
    s().FFTData.fill(1.0f);
    s().WFRow = 17;
    form.FFTSize->setCurrentRow(3); // "512"
    EXPECT_EQ(s().FFTPoints, 512);
    EXPECT_EQ(form.Display->ScaleWidth(), 256);
    EXPECT_EQ(form.Wfall->ScaleWidth(), 256);
    for (int x = 0; x <= 512; ++x) {
        ASSERT_EQ(s().BufA[x], 0) << x;
        ASSERT_EQ(s().BufB[x], 0) << x;
    }
    EXPECT_EQ(s().BufA[513], 5) << "one point past the block is the last one cleared";
    for (int i = 1; i <= 2 * 512 + 2; ++i) {
        ASSERT_EQ(s().FFTData[i], 0.0f) << i;
    }
    EXPECT_EQ(s().FFTData[0], 1.0f);
    EXPECT_EQ(s().FFTData[2 * 512 + 3], 1.0f);
    // The window choice returns to row 1, and the table is rebuilt as Hamming for 512 points.
    // WFRow is not reset.
    EXPECT_EQ(form.WindType->currentRow(), 1);
    EXPECT_TRUE(SameWindow(s(), *HammingFor(512), 512));
    EXPECT_EQ(s().WFRow, 17) << "the waterfall carries on where it was";
}

// Unchecking erases the marked pixel and resets WFRow. Checking again keeps the pixel but still
// sets WFRow to 0.
TEST_F(Settings, ModeCheckBoxClearsOnlyWhenUnchecked) {
    form.Wfall->PSet(10, 10, MakeColour(255, 0, 0));
    const QPoint marked = form.Wfall->ToPixel(10, 10);
    s().WFRow = 9;
    form.DoFFT->setChecked(false);
    EXPECT_EQ(form.Wfall->PixelAt(marked.x(), marked.y()), form.Wfall->BackColour());
    EXPECT_EQ(s().WFRow, 0);

    form.Wfall->PSet(10, 10, MakeColour(255, 0, 0));
    s().WFRow = 9;
    form.DoFFT->setChecked(true);
    EXPECT_EQ(form.Wfall->PixelAt(marked.x(), marked.y()), MakeColour(255, 0, 0));
    EXPECT_EQ(s().WFRow, 0);
}

TEST_F(Settings, ClearWaterfall) {
    form.Wfall->PSet(10, 10, MakeColour(255, 0, 0));
    const QPoint marked = form.Wfall->ToPixel(10, 10);
    s().WFRow = 40;
    // Clearing erases drawn pixels back to the background colour and restarts the waterfall at row
    // 0.
    QTest::mouseClick(form.ClrWf, Qt::LeftButton);
    EXPECT_EQ(form.Wfall->PixelAt(marked.x(), marked.y()), form.Wfall->BackColour());
    EXPECT_EQ(s().WFRow, 0);
}
