// Start, the passes of the run loop, Pause and closing the window, with a
// scripted device that hands over blocks as fast as they are queued.
#include "tests/ui/loaded_form.h"

#include "analysis/block_analysis.h"
#include "analysis/window_tables.h"
#include "build_purpose.h"
#include "display/wfall_colours.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <set>
#include <vector>

namespace {

struct RunLoop : LoadedForm {
    // Column of the plot where the black trace reaches highest.
    int TracePeakColumn() const {
        const QImage& img = form.Display->Image();
        int best = -1;
        int bestTop = img.height();
        for (int x = 0; x < img.width(); ++x) {
            for (int y = 0; y < bestTop; ++y) {
                if (form.Display->PixelAt(x, y) == 0) {
                    best = x;
                    bestTop = y;
                    break;
                }
            }
        }
        return best;
    }
    // Column of the waterfall's brightest pixel in one user row.
    int BrightestColumnInRow(int row) const {
        const int y = form.Wfall->ToPixel(0, static_cast<float>(row)).y();
        int best = -1;
        int bestSum = -1;
        for (int x = 0; x < form.Wfall->Image().width(); ++x) {
            const Colour c = form.Wfall->PixelAt(x, y);
            const int sum = RedOf(c) + GreenOf(c) + BlueOf(c);
            if (sum > bestSum) {
                bestSum = sum;
                best = x;
            }
        }
        return best;
    }
    bool DisplayHasInkRightOf(int column) const {
        for (int x = column + 1; x < form.Display->Image().width(); ++x) {
            for (int y = 0; y < form.Display->Image().height(); ++y) {
                if (form.Display->PixelAt(x, y) == 0) {
                    return true;
                }
            }
        }
        return false;
    }
    bool WaterfallIsBlank() const {
        const QImage& img = form.Wfall->Image();
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (form.Wfall->PixelAt(x, y) != form.Wfall->BackColour()) {
                    return false;
                }
            }
        }
        return true;
    }
    // The block drawn in the pass just finished: the buffer queued next.
    const std::int16_t* DrawnBlock() {
        return s().PingPongFlag == 0 ? s().BufA.data() : s().BufB.data();
    }
};

} // namespace

TEST_F(RunLoop, StartHidesItselfAndTheDeviceListAndOpensTheSelectedDevice) {
    RunPasses([&](int) {
        EXPECT_TRUE(form.Start->isHidden());
        EXPECT_TRUE(form.DeviceBox->isHidden());
        EXPECT_NE(s().hWaveIn, 0u);
        EXPECT_EQ(s().BaseY, 273.0f);
        EXPECT_EQ(s().DBScale, 2.73f);
        return false;
    });
    ASSERT_GE(waveIn.Calls().size(), 3u);
    EXPECT_EQ(CountOps(WaveOp::Open), 1);
    EXPECT_EQ(CountOps(WaveOp::Start), 1);
}

TEST_F(RunLoop, ShowPaAlternatesPassByPass) {
    EXPECT_EQ(form.ShowPa->text(), "0");
    std::vector<std::string> seen;
    RunPasses([&](int pass) {
        seen.push_back(form.ShowPa->text().toStdString());
        return pass < 5;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "0", "1", "0", "1"}));
}

TEST_F(RunLoop, ANestedLoopInThePumpShowsTheNewDigitWhileItRuns) {
    // The digit set at the end of a pass waits for the next pass's frame;
    // a handler's own loop (a context menu, a dialog) must not keep it, or
    // anything else the window changes meanwhile, off the screen.
    PaintedText digit;
    form.ShowPa->installEventFilter(&digit);
    int paintsBefore = -1;
    int paintsInside = -1;
    QString paintedInside;
    RunPasses([&](int pass) {
        if (pass == 2) {
            paintsBefore = digit.paints;
            QEventLoop nested;
            QTimer::singleShot(50, &nested, &QEventLoop::quit);
            nested.exec();
            paintsInside = digit.paints - paintsBefore;
            paintedInside = digit.painted;
        }
        return pass < 2;
    });
    form.ShowPa->removeEventFilter(&digit);
    EXPECT_GT(paintsInside, 0);
    EXPECT_EQ(paintedInside, "0");
}

TEST_F(RunLoop, ToneShowsInItsColumnInPlotAndWaterfall) {
    RunPasses([&](int pass) {
        if (pass < 3) {
            return true;
        }
        const int column = form.Display->ToPixel(128, 0).x(); // 1000 Hz at N = 1024
        EXPECT_NEAR(TracePeakColumn(), column, 1);
        EXPECT_NEAR(BrightestColumnInRow(s().WFRow - 1), form.Wfall->ToPixel(128, 0).x(), 1);
        return false;
    });
}

TEST_F(RunLoop, TimeModeTraceFollowsTheSamples) {
    RunPasses([&](int pass) {
        if (pass == 1) {
            form.DoFFT->setChecked(false);
            return true;
        }
        const std::int16_t* block = DrawnBlock();
        int onTrace = 0;
        for (int k = 1; k <= 512; k += 37) {
            const float y = s().BaseY / 2 - static_cast<float>(block[k] / 180.0);
            const QPoint p = form.Display->ToPixel(static_cast<float>(k), y);
            onTrace += form.Display->PixelAt(p.x(), p.y()) == 0;
        }
        EXPECT_EQ(onTrace, 14) << "every sampled column's point lies on the black trace";
        return false;
    });
}

TEST_F(RunLoop, WindowChosenBeforeStartIsReplacedByHammingInTheTable) {
    form.WindType->setCurrentRow(2); // "Hanning"
    ASSERT_EQ(s().WindTable[0], 0.0f);
    RunPasses([&](int) {
        auto hamming = std::make_unique<AnalyserState>();
        hamming->FFTPoints = 1024;
        WindHamming(*hamming);
        EXPECT_TRUE(std::equal(hamming->WindTable.begin(), hamming->WindTable.begin() + 1024,
                               s().WindTable.begin()));
        EXPECT_EQ(form.WindType->currentRow(), 2) << "the list still shows the choice";
        return false;
    });
}

TEST_F(RunLoop, SizeChangeWhileRunningShowsOneSilentFrameThenTheNewSize) {
    int rowAtChange = -1;
    RunPasses([&](int pass) {
        if (pass == 1) {
            return true;
        }
        if (pass == 2) {
            form.FFTSize->setCurrentRow(3); // "512"
            rowAtChange = s().WFRow;
            EXPECT_EQ(form.WindType->currentRow(), 1);
            return true;
        }
        if (pass == 3) {
            // Only the first segment, from the last level of the previous
            // pass down to the floor, may show at the plot's left edge.
            EXPECT_FALSE(DisplayHasInkRightOf(form.Display->ToPixel(1, 0).x()));
            EXPECT_EQ(s().WFRow, rowAtChange + 1) << "the waterfall was not restarted";
            EXPECT_FALSE(WaterfallIsBlank()) << "nor cleared";
            return true;
        }
        // 1000 Hz at N = 512; at this size each bin is drawn as a box that
        // reaches back to the bin before it, two pixels to the left.
        const int column = form.Display->ToPixel(64, 0).x();
        EXPECT_LE(TracePeakColumn(), column);
        EXPECT_GE(TracePeakColumn(), form.Display->ToPixel(63, 0).x());
        return false;
    });
    EXPECT_EQ(s().FFTPoints, 512);
}

TEST_F(RunLoop, UncheckingTheModeClearsTheWaterfallAndTimeModeDrawsNoRows) {
    RunPasses([&](int pass) {
        if (pass == 2) {
            EXPECT_FALSE(WaterfallIsBlank());
            form.DoFFT->setChecked(false);
            EXPECT_TRUE(WaterfallIsBlank());
            EXPECT_EQ(s().WFRow, 0);
            return true;
        }
        EXPECT_TRUE(WaterfallIsBlank());
        EXPECT_EQ(s().WFRow, 1) << "time mode still advances the row";
        return false;
    });
}

TEST_F(RunLoop, PauseTakesEffectAtTheEndOfThePassAndASecondClickResumes) {
    int passesSeenWhilePaused = -1;
    int lastPass = 0;
    std::size_t callsAtPause = 0;
    RunPasses([&](int pass) {
        lastPass = pass;
        if (pass == 2) {
            QTimer::singleShot(100, &form, [&] {
                passesSeenWhilePaused = lastPass;
                EXPECT_EQ(form.Pause->text(), "Cont.");
                EXPECT_EQ(s().Paused, 1);
                EXPECT_EQ(waveIn.Calls().size(), callsAtPause) << "nothing queued while paused";
                EXPECT_TRUE(waveIn.IsOpen());
                QTest::mouseClick(form.Pause, Qt::LeftButton);
            });
            callsAtPause = waveIn.Calls().size();
            QTest::mouseClick(form.Pause, Qt::LeftButton); // returns once resumed
            EXPECT_EQ(form.Pause->text(), "Pause");
            EXPECT_EQ(s().Paused, 0);
            return true;
        }
        return pass < 4;
    });
    EXPECT_EQ(passesSeenWhilePaused, 2);
    EXPECT_EQ(lastPass, 4);
}

TEST_F(RunLoop, PauseBeforeStartThenStartThenPauseTwice) {
    std::vector<std::string> log;
    QTimer::singleShot(0, &form, [&] {
        log.push_back("start inside the pause, caption " + form.Pause->text().toStdString());
        RunPasses([&](int pass) {
            if (pass == 2) {
                QTest::mouseClick(form.Pause, Qt::LeftButton); // unpauses, returns at once
                log.push_back("second click: " + form.Pause->text().toStdString());
                return true;
            }
            if (pass == 3) {
                QTimer::singleShot(50, &form, [&] {
                    log.push_back("third click paused: " + form.Pause->text().toStdString());
                    form.close();
                });
                QTest::mouseClick(form.Pause, Qt::LeftButton); // pauses the run loop
            }
            return true;
        });
    });
    QTest::mouseClick(form.Pause, Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"start inside the pause, caption Cont.",
                                             "second click: Pause", "third click paused: Cont."}));
    EXPECT_EQ(ends, 1);
}

TEST_F(RunLoop, ClearingWhilePausedClearsAtOnceAndResumesAtTheTop) {
    RunPasses([&](int pass) {
        if (pass == 3) {
            QTimer::singleShot(50, &form, [&] {
                QTest::mouseClick(form.ClrWf, Qt::LeftButton);
                EXPECT_TRUE(WaterfallIsBlank());
                EXPECT_EQ(s().WFRow, 0);
                QTest::mouseClick(form.Pause, Qt::LeftButton);
            });
            QTest::mouseClick(form.Pause, Qt::LeftButton);
            return true;
        }
        if (pass == 4) {
            EXPECT_EQ(s().WFRow, 1) << "the pass after the pause drew row 0";
            EXPECT_FALSE(WaterfallIsBlank());
            return false;
        }
        return true;
    });
}

TEST_F(RunLoop, ClosingWhileRunningClosesTheDeviceWithNoBufferQueued) {
    HWAVEIN opened = 0;
    RunPasses([&](int pass) {
        opened = s().hWaveIn;
        return pass < 2;
    });
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitStatus, ExitStatus::Success);
    const auto& calls = waveIn.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3].op, WaveOp::Unprepare) << "the last block was released";
    EXPECT_EQ(calls[calls.size() - 2].op, WaveOp::Reset);
    EXPECT_EQ(calls[calls.size() - 2].handle, opened);
    EXPECT_EQ(calls.back().op, WaveOp::Close);
    EXPECT_FALSE(waveIn.IsOpen());
}

TEST_F(RunLoop, ClosingWhilePausedEndsTheProgram) {
    RunPasses([&](int pass) {
        if (pass == 2) {
            QTimer::singleShot(50, &form, [&] { form.close(); });
            QTest::mouseClick(form.Pause, Qt::LeftButton);
        }
        return true;
    });
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitStatus, ExitStatus::Success);
    EXPECT_EQ(waveIn.Calls().back().op, WaveOp::Close);
    EXPECT_FALSE(waveIn.IsOpen());
}

TEST_F(RunLoop, ClosingBeforeStartResetsAndClosesHandleZero) {
    form.close();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitStatus, ExitStatus::Success);
    const auto& calls = waveIn.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, WaveOp::Reset);
    EXPECT_EQ(calls[calls.size() - 2].handle, 0u);
    EXPECT_EQ(calls.back().op, WaveOp::Close);
    EXPECT_EQ(calls.back().handle, 0u);
}

namespace {

DeviceScript FailingOpen() {
    DeviceScript script = OneQuietDevice();
    script.openFails = true;
    return script;
}

struct FailedOpen : LoadedForm {
    FailedOpen() : LoadedForm(FailingOpen()) {}
};

} // namespace

TEST_F(FailedOpen, StartAndDeviceListStayHiddenAndTheRestStillWorks) {
    AnswerNextBox();
    QTest::mouseClick(form.Start, Qt::LeftButton);
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Wave input device didn't open!!"});
    EXPECT_TRUE(form.Start->isHidden());
    EXPECT_TRUE(form.DeviceBox->isHidden());
    EXPECT_EQ(s().hWaveIn, 0u);
    QTest::mouseClick(form.WFCo, Qt::LeftButton);
    EXPECT_EQ(s().pa, 1);
    form.FFTSize->setCurrentRow(0);
    EXPECT_EQ(s().FFTPoints, 64);
    form.close();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitStatus, ExitStatus::Success) << "a failed open is reported, not a failed run";
    EXPECT_EQ(waveIn.Calls().back().handle, 0u) << "closing after a failed open uses handle 0";
}

// At N = 64 blocks come faster than the screen refreshes: a pass may leave
// its frame to be shown with the next one, so the waterfall (which gains a
// row with every block) is painted less often than it is drawn; but a pause
// shows the last block drawn. Fewer paints than passes needs passes that
// often finish within a few milliseconds: a sanitizer build on a busy
// machine may take long enough over every one that each is painted.
TEST_F(RunLoop, FramesFasterThanTheScreenAreShownTogetherAndAPauseShowsTheLast) {
    form.FFTSize->setCurrentRow(0); // "64"
    ShownPicture waterfall(*form.Wfall);
    form.Wfall->installEventFilter(&waterfall);
    int paintsBeforePause = -1;
    bool pauseShowedTheLastBlock = false;
    RunPasses([&](int pass) {
        if (pass < 60) {
            return true;
        }
        paintsBeforePause = waterfall.paints;
        QTimer::singleShot(50, &form, [&] {
            pauseShowedTheLastBlock = waterfall.shown == form.Wfall->Image();
            QTest::mouseClick(form.Pause, Qt::LeftButton);
        });
        QTest::mouseClick(form.Pause, Qt::LeftButton); // returns once resumed
        return false;
    });
    form.Wfall->removeEventFilter(&waterfall);
    EXPECT_GE(paintsBeforePause, 1);
    if (kChecksRealTime) {
        EXPECT_LT(paintsBeforePause, 60);
    }
    EXPECT_TRUE(pauseShowedTheLastBlock);
}

namespace {

// A tone of 1000 Hz lies exactly on bin N/8 at every size. At this amplitude
// its waterfall value is about 0.77 under gain 1 and threshold 0, and the
// bins beside it, some dB lower, fall into other colours of map 0.
DeviceScript SoftToneDevice() {
    DeviceScript script = OneQuietDevice();
    script.signal = [](std::uint64_t n) {
        return static_cast<std::int16_t>(
            std::lround(100 * std::sin(2 * std::numbers::pi * 1000.0 * n / 8000.0)));
    };
    return script;
}

struct SoftTone : LoadedForm {
    SoftTone() : LoadedForm(SoftToneDevice()) {}
    // The waterfall's colour for a level under the current gain, threshold
    // and map.
    Colour ColourOfLevel(float level) {
        float value = static_cast<float>(static_cast<double>(s().WFThreshLevel) +
                                         static_cast<double>(s().WFGainFactor) * level / 100);
        Colour colour = -1;
        LevelColour(value, s().pa, colour);
        return colour;
    }
};

struct Silence : LoadedForm {
    Silence() : LoadedForm(OneQuietDevice()) {}
};

} // namespace

// From N = 1024 on several bins share a pixel of the waterfall, 64 of them
// at N = 65536. The pixel shows the highest, so a tone on one bin keeps its
// own colour instead of that of whichever bin came last.
TEST_F(SoftTone, ToneKeepsItsOwnColourInTheWaterfallWhereBinsSharePixels) {
    const int sizeRows[] = {5, 6, 8, 10}; // "2048", "4096", "16384", "65536"
    std::size_t chosen = 0;
    std::vector<std::int32_t> checked;
    RunPasses([&](int pass) {
        // A size chosen after pass p shows from pass p + 2 on: pass p + 1
        // draws the cleared block.
        if (pass % 2 == 0) {
            return true;
        }
        if (chosen > 0) {
            const std::int32_t n = s().FFTPoints;
            const std::int32_t tone = n / 8;
            const Colour toneColour = ColourOfLevel(BinLevel(s(), tone, true));
            EXPECT_NE(ColourOfLevel(BinLevel(s(), tone + 1, true)), toneColour)
                << n << ": the bin beside the tone would show another colour";
            const QPoint p =
                form.Wfall->ToPixel(static_cast<float>(tone), static_cast<float>(s().WFRow - 1));
            EXPECT_EQ(form.Wfall->PixelAt(p.x(), p.y()), toneColour) << n;
            checked.push_back(n);
        }
        if (chosen == std::size(sizeRows)) {
            return false;
        }
        form.FFTSize->setCurrentRow(sizeRows[chosen++]);
        return true;
    });
    EXPECT_EQ(checked, (std::vector<std::int32_t>{2048, 4096, 16384, 65536}));
}

// 168 rows of one level paint every pixel row of the waterfall, its last one
// at y = 485 of the window included, while the plot's grid stays where it
// is: 0 dB on y = 278, 100 dB on y = 10.
TEST_F(Silence, AFullTurnOfRowsFillsTheWaterfallAndThePlotsGridStaysPut) {
    constexpr Colour kGreen = MakeColour(0, 255, 0); // value 0.5 in map 0
    constexpr Colour kGrid = MakeColour(144, 144, 144);
    form.FFTSize->setCurrentRow(0); // "64"
    form.WFThresh->setValue(15);    // threshold 0.5: silence has level 0
    RunPasses([&](int pass) { return pass < 168; });
    EXPECT_EQ(s().WFRow, 0) << "one full turn";

    const QImage& wfall = form.Wfall->Image();
    std::set<int> unpainted;
    for (int y = 0; y < wfall.height(); ++y) {
        for (int x = 0; x < wfall.width(); ++x) {
            if (form.Wfall->PixelAt(x, y) != kGreen) {
                unpainted.insert(y);
            }
        }
    }
    EXPECT_EQ(unpainted, std::set<int>{}) << "pixel rows of the waterfall not painted";

    const QImage shot = form.grab().toImage();
    auto rowIs = [&](int y, int fromX, int toX, Colour colour) {
        for (int x = fromX; x <= toX; ++x) {
            const QRgb p = shot.pixel(x, y);
            if (MakeColour(qRed(p), qGreen(p), qBlue(p)) != colour) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(rowIs(485, 34, 542, kGreen)) << "the waterfall's last pixel row";
    EXPECT_TRUE(rowIs(278, 34, 541, kGrid)) << "0 dB";
    EXPECT_TRUE(rowIs(10, 34, 541, kGrid)) << "100 dB";
}
