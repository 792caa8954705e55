// The window while a block records: what a pass drew is on the screen
// before the wait, the window system is answered during it (exposes, a
// close), and the user's input waits for the pump at the end of the pass.
// The device records in real time, so each wait lasts a block.
#include "tests/ui/block_wait_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A DoFFT toggle: when it happened, and whether a buffer was queued then.
struct ToggleProbe {
    int toggles = 0;
    int pass = -1;
    bool whileQueued = false;
};

} // namespace

TEST_F(BlockWait, WhatAPassDrewIsPaintedBeforeTheWait) {
    UseLongBlocks();
    ShownPicture waterfall(*form.Wfall);
    form.Wfall->installEventFilter(&waterfall);
    bool shownDuringWait = false;
    RunPasses([&](int pass) {
        if (pass == 1) {
            // Pass 2 adds a waterfall row; the screen has it while pass 2
            // still waits for its block.
            DuringSecondWait(100ms,
                             [&] { shownDuringWait = waterfall.shown == form.Wfall->Image(); });
            return true;
        }
        return false;
    });
    form.Wfall->removeEventFilter(&waterfall);
    EXPECT_TRUE(shownDuringWait);
}

TEST_F(BlockWait, AnExposeReachesTheWindowDuringTheWait) {
    UseLongBlocks();
    struct ExposeProbe : QObject {
        int exposes = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            exposes += e->type() == QEvent::Expose;
            return false;
        }
    } probe;
    Window()->installEventFilter(&probe);
    int exposesAtSend = -1;
    int exposesLater = -1;
    bool stillQueued = false;
    RunPasses([&](int pass) {
        if (pass == 1) {
            DuringSecondWait(60ms, [&] {
                exposesAtSend = probe.exposes;
                QWindowSystemInterface::handleExposeEvent<
                    QWindowSystemInterface::AsynchronousDelivery>(Window(), QRegion(form.rect()));
                QTimer::singleShot(60ms, &form, [&] {
                    exposesLater = probe.exposes;
                    stillQueued = BlockQueued();
                });
            });
            return true;
        }
        return false;
    });
    Window()->removeEventFilter(&probe);
    EXPECT_TRUE(stillQueued);
    EXPECT_EQ(exposesLater, exposesAtSend + 1);
}

// A click or a key from the window system that arrives while the block
// records is handled at the pump that ends the pass, with no buffer queued.
void BlockWait::CheckInputWaitsForThePump(const std::function<void()>& send) {
    UseLongBlocks();
    form.activateWindow();
    form.DoFFT->setFocus();
    int passesEnded = 0;
    auto counter =
        QObject::connect(form.ShowPa, &QLineEdit::textChanged, &form, [&] { ++passesEnded; });
    ToggleProbe toggle;
    auto probe = QObject::connect(form.DoFFT, &QCheckBox::toggled, &form, [&] {
        ++toggle.toggles;
        toggle.pass = passesEnded;
        toggle.whileQueued = BlockQueued();
    });
    bool handledInWait = true;
    RunPasses([&](int pass) {
        if (pass == 1) {
            DuringSecondWait(60ms, [&] {
                send();
                QTimer::singleShot(60ms, &form,
                                   [&] { handledInWait = toggle.toggles != 0 || !BlockQueued(); });
            });
        }
        return pass < 3;
    });
    QObject::disconnect(counter);
    QObject::disconnect(probe);
    EXPECT_FALSE(handledInWait) << "the input was handled while the block recorded";
    EXPECT_EQ(toggle.toggles, 1);
    EXPECT_FALSE(toggle.whileQueued);
    EXPECT_EQ(toggle.pass, 2) << "handled after pass 2's wait, before pass 3";
    EXPECT_FALSE(form.DoFFT->isChecked());
}

TEST_F(BlockWait, AClickThatArrivesWhileABlockRecordsWaitsForThePump) {
    CheckInputWaitsForThePump([this] { ClickQueued(form.DoFFT); });
}

TEST_F(BlockWait, AKeyThatArrivesWhileABlockRecordsWaitsForThePump) {
    CheckInputWaitsForThePump([this] {
        using Wsi = QWindowSystemInterface;
        Wsi::handleKeyEvent<Wsi::AsynchronousDelivery>(Window(), QEvent::KeyPress, Qt::Key_Space,
                                                       Qt::NoModifier, " ");
        Wsi::handleKeyEvent<Wsi::AsynchronousDelivery>(Window(), QEvent::KeyRelease, Qt::Key_Space,
                                                       Qt::NoModifier, " ");
    });
}

// A right click held during the wait opens the scroll bar's context menu in
// the pump, a loop of its own: while the menu is up, the digit set at the
// end of the pass is on the screen, not the one before.
TEST_F(BlockWait, AMenuOpenedByHeldInputShowsTheNewDigitWhileItIsUp) {
    UseLongBlocks();
    PaintedText digit;
    form.ShowPa->installEventFilter(&digit);
    bool menuUp = false;
    QString setWhileUp;
    QString paintedWhileUp;
    RunPasses([&](int pass) {
        if (pass == 1) {
            DuringSecondWait(60ms, [&] {
                const QPointF at = Centre(form.WFGain);
                const QPointF global = form.mapToGlobal(at);
                using Wsi = QWindowSystemInterface;
                Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(Window(), at, global,
                                                                 Qt::RightButton, Qt::RightButton,
                                                                 QEvent::MouseButtonPress);
                Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(Window(), at, global, Qt::NoButton,
                                                                 Qt::RightButton,
                                                                 QEvent::MouseButtonRelease);
            });
        }
        if (pass == 2) {
            // Inside the menu's loop, if it is up.
            menuUp = QApplication::activePopupWidget() != nullptr;
            QTimer::singleShot(100ms, &form, [&] {
                setWhileUp = form.ShowPa->text();
                paintedWhileUp = digit.painted;
                if (QWidget* menu = QApplication::activePopupWidget()) {
                    menu->close();
                }
            });
        }
        return pass < 3;
    });
    form.ShowPa->removeEventFilter(&digit);
    ASSERT_TRUE(menuUp) << "the held right click opened no menu";
    EXPECT_EQ(setWhileUp, "0");
    EXPECT_EQ(paintedWhileUp, setWhileUp);
}

// The title bar's close ends the program from inside the wait of a block
// of N = 32768 (4.1 s), closing the device first.
TEST_F(BlockWait, ACloseDuringALongBlockEndsTheProgramAtOnce) {
    form.FFTSize->setCurrentRow(9); // 32768
    bool closedWhileQueued = false;
    struct CloseProbe : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Close) {
                seen();
            }
            return false;
        }
    } probe;
    probe.seen = [&] { closedWhileQueued = BlockQueued(); };
    form.installEventFilter(&probe);
    const auto start = std::chrono::steady_clock::now();
    RunPasses([&](int pass) {
        if (pass == 1) {
            DuringSecondWait(300ms, [&] {
                QWindowSystemInterface::handleCloseEvent<
                    QWindowSystemInterface::AsynchronousDelivery>(Window());
            });
        }
        return true;
    });
    const auto took = std::chrono::steady_clock::now() - start;
    form.removeEventFilter(&probe);
    EXPECT_TRUE(closedWhileQueued);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitStatus, ExitStatus::Success);
    // The first pass waits a whole block; the close comes 0.3 s into the
    // second, well before its 4.1 s are over.
    EXPECT_LT(took, 2 * 4096ms - 1500ms);
    // Reset and close with the block still queued; the release after them
    // (which a real ending never reaches) finds the device gone.
    const auto& calls = waveIn.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[calls.size() - 4].op, WaveOp::AddBuffer);
    EXPECT_EQ(calls[calls.size() - 3].op, WaveOp::Reset);
    EXPECT_EQ(calls[calls.size() - 2].op, WaveOp::Close);
    EXPECT_EQ(calls.back().op, WaveOp::Unprepare);
    EXPECT_FALSE(waveIn.IsOpen());
}

// A click on a scroll bar's arrow whose press came at the pump and whose
// release comes during the next block steps once: the bar's repeat, which
// would step on while the button seems held, waits with the input.
TEST_F(BlockWait, AnArrowClickSpanningTheWaitStepsTheScrollBarOnce) {
    UseLongBlocks(); // a wait past the repeat's delay
    const int before = form.WFThresh->value();
    int afterPress = -1;
    int changes = 0;
    auto counter =
        QObject::connect(form.WFThresh, &QScrollBar::valueChanged, &form, [&] { ++changes; });
    const QPointF arrow(form.WFThresh->mapTo(
        &form, QPoint(form.WFThresh->width() - 4, form.WFThresh->height() / 2)));
    using Wsi = QWindowSystemInterface;
    RunPasses([&](int pass) {
        if (pass == 1) {
            Wsi::handleMouseEvent<Wsi::SynchronousDelivery>(
                Window(), arrow, form.mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                QEvent::MouseButtonPress);
            afterPress = form.WFThresh->value();
            DuringSecondWait(100ms, [&] {
                Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(
                    Window(), arrow, form.mapToGlobal(arrow), Qt::NoButton, Qt::LeftButton,
                    QEvent::MouseButtonRelease);
            });
        }
        return pass < 3;
    });
    QObject::disconnect(counter);
    EXPECT_NE(afterPress, before) << "the press did not step the bar";
    EXPECT_EQ(form.WFThresh->value(), afterPress);
    EXPECT_EQ(changes, 1);
}

// Quick clicks on two controls while one block records: both take effect
// at the pump, each once.
TEST_F(BlockWait, ClicksOnTwoControlsDuringOneBlockBothTakeEffect) {
    UseLongBlocks();
    const int paletteBefore = s().pa;
    const bool averageBefore = form.SubtrAv->isChecked();
    RunPasses([&](int pass) {
        if (pass == 1) {
            DuringSecondWait(60ms, [&] {
                ClickQueued(form.WFCo);
                ClickQueued(form.SubtrAv);
            });
        }
        return pass < 3;
    });
    EXPECT_EQ(s().pa, (paletteBefore + 1) % 3);
    EXPECT_NE(form.SubtrAv->isChecked(), averageBefore);
}

// Two quick clicks on one button while a block records make a double click
// to the toolkit; they count as two clicks, as they do between blocks.
TEST_F(BlockWait, ADoubleClickDuringOneBlockCountsAsTwoClicks) {
    UseLongBlocks();
    const int paletteBefore = s().pa;
    RunPasses([&](int pass) {
        if (pass == 1) {
            DuringSecondWait(60ms, [&] {
                ClickQueued(form.WFCo);
                ClickQueued(form.WFCo);
            });
        }
        return pass < 3;
    });
    EXPECT_EQ(s().pa, (paletteBefore + 2) % 3);
}
