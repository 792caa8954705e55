// The user's input that the window holds while a block records, as a hand
// on the mouse meets it: a scroll-bar arrow held down repeats as on an idle
// window, a message box at the end of a wait finds nothing of the user's
// left waiting or half done, and the pointer shows that a click waits.
#include "tests/ui/block_wait_fixture.h"

#include "ui/scroll_rules.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;

namespace {

// A scroll bar steps once at the press on an arrow, again 500 ms later and
// then every 50 ms while the button stays down. The toolkit's timers may
// fire up to 5 % early; a firing or two may come between the release being
// sent and the window taking it.
int MostStepsOfAHold(qint64 heldMs) {
    return 1 + static_cast<int>(std::max<qint64>(0, heldMs - 475) / 47) + 2;
}
int IdleStepsOfAHold(qint64 heldMs) {
    return 1 + static_cast<int>(std::max<qint64>(0, heldMs - 500) / 50);
}

// Where the left button is held on WF Gain, at position 1 of 1 .. 20, and
// at which N.
struct HoldCase {
    const char* name;
    int sizeRow;     // of FFTSize
    bool onTheTrack; // else on the right arrow
    // The hand trembles: the pointer moves a pixel to and fro, on the
    // pressed arrow, every 40 ms of the hold.
    bool trembling = false;
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

struct HeldArrow : BlockWait, testing::WithParamInterface<HoldCase> {
    // The track right of the thumb, short of the arrow: a press there pages
    // towards it, by one step here.
    QPointF HoldPoint(QScrollBar* bar) {
        return GetParam().onTheTrack ? RightArrow(bar) - QPointF(bar->height() + 4, 0)
                                     : RightArrow(bar);
    }
};

} // namespace

// WF Gain's right arrow, or its track, is pressed at the pump of pass 1 and
// held for 1.2 s, through many passes at N = 64 and through parts of two or
// three at N = 8192. The bar repeats its step as it does on an idle window;
// its Change handler runs at the pumps, with the position the bar has then.
// A hand that trembles on the arrow while it holds changes nothing of that.
// (A late release on a busy machine may take the bar to its end, 19 steps
// on, which the bounds allow.)
TEST_P(HeldArrow, RepeatsWhileRecordingAsOnAnIdleWindow) {
    form.FFTSize->setCurrentRow(GetParam().sizeRow);
    QScrollBar* const bar = form.WFGain;
    int steps = 0;
    int appliedDuringAWait = 0;
    auto stepProbe = QObject::connect(bar, &QScrollBar::valueChanged, &form, [&](int value) {
        ++steps;
        appliedDuringAWait += BlockQueued() && s().WFGainFactor == GainFactorOf(value);
    });
    const QPointF arrow = HoldPoint(bar);
    QElapsedTimer held;
    qint64 heldMs = -1;
    int releasePass = -1;
    int stepsOnceReleased = -1;
    QTimer tremble;
    int trembles = 0;
    QObject::connect(&tremble, &QTimer::timeout, &form,
                     [&] { DragTo(arrow + QPointF(++trembles % 2 == 0 ? 0 : -1, 0)); });
    RunPasses([&](int pass) {
        if (pass == 1) {
            LeftButton(QEvent::MouseButtonPress, arrow, Delivery::Now);
            held.start();
            if (GetParam().trembling) {
                tremble.start(40ms);
            }
            QTimer::singleShot(1200ms, &form, [&] {
                tremble.stop();
                heldMs = held.elapsed();
                LeftButton(QEvent::MouseButtonRelease, arrow, Delivery::Queued);
            });
            return true;
        }
        if (heldMs < 0) {
            return true;
        }
        if (releasePass < 0) {
            releasePass = pass;
        } else if (pass == releasePass + 1) {
            // Taken by now, whether it came in a wait or in a pump.
            stepsOnceReleased = steps;
        }
        return pass < releasePass + 2;
    });
    QObject::disconnect(stepProbe);
    ASSERT_GT(heldMs, 0);
    SCOPED_TRACE("held for " + std::to_string(heldMs) +
                 " ms at N = " + std::to_string(s().FFTPoints));
    // An idle window makes 15 steps of a 1.2 s hold; the timers held back
    // made exactly one, the press's. Three need only the repeat to start,
    // and leave room for a busy machine or a sanitizer's slowdown.
    RecordProperty("steps", steps);
    RecordProperty("idleSteps", IdleStepsOfAHold(heldMs));
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, MostStepsOfAHold(heldMs)) << "the bar went on after the release";
    EXPECT_EQ(steps, stepsOnceReleased) << "the bar went on after the release was taken";
    EXPECT_EQ(bar->value(), 1 + steps);
    EXPECT_EQ(appliedDuringAWait, 0) << "the Change handler ran while a block recorded";
    EXPECT_EQ(s().WFGainFactor, GainFactorOf(bar->value()));
}

INSTANTIATE_TEST_SUITE_P(
    BlockSizes, HeldArrow,
    testing::Values(HoldCase{"ArrowAtN64", 0, false}, HoldCase{"ArrowAtN8192", 7, false},
                    HoldCase{"TrackAtN64", 0, true}, HoldCase{"TrackAtN8192", 7, true},
                    HoldCase{"TremblingOnTheArrowAtN64", 0, false, true},
                    HoldCase{"TremblingOnTheArrowAtN8192", 7, false, true}),
    [](const testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

namespace {

// At N = 1024 the device falls silent after 4096 samples (0.51 s), four
// blocks in: the wait in progress then, or the next one, ends 2.1 s after
// it began with "Wave input device stopped recording!!". The first block
// completes even when the first pass starts a third of a second late.
DeviceScript ToneThatStops() {
    DeviceScript script = RealTimeTone();
    script.stallAfter = 4096;
    return script;
}

// What the window showed while the box was up.
struct AtTheBox {
    int palette = -1;
    bool changeDown = true;
    int gain = -1;
};

struct MessageAfterHeldInput : BlockWait {
    MessageAfterHeldInput() : BlockWait(ToneThatStops()) {}

    // Runs `atPump` at each pump; `inTheWait` 1 s after the first pump,
    // in the wait that ends in the box (from 0.51 s to 2.5 s at least), and
    // `whileUp` while the box is up, which is answered 0.7 s later.
    std::optional<AtTheBox> Run(const std::function<void(int pass)>& atPump,
                                const std::function<void()>& inTheWait,
                                const std::function<void()>& whileUp) {
        std::optional<AtTheBox> seen;
        // Stops with the run, whether or not a box came.
        QTimer lookForTheBox;
        lookForTheBox.setInterval(20ms);
        QObject::connect(&lookForTheBox, &QTimer::timeout, &form, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || seen) {
                return;
            }
            boxTexts.push_back(box->text().toStdString());
            seen = AtTheBox{s().pa, form.WFCo->isDown(), form.WFGain->value()};
            whileUp();
            QTimer::singleShot(700ms, box, [box] { box->accept(); });
        });
        lookForTheBox.start();
        RunPasses([&](int pass) {
            atPump(pass);
            if (pass == 1) {
                QTimer::singleShot(1000ms, &form, [&] {
                    EXPECT_TRUE(BlockQueued()) << "the input came outside a wait";
                    inTheWait();
                });
            }
            return true; // the stopped device ends the loop
        });
        return seen;
    }

    void ReleaseOnTheBox(QPointF at) {
        // The window system sends it to the window the press was in, which
        // the box blocks.
        LeftButton(QEvent::MouseButtonRelease, at, Delivery::Now);
    }
};

} // namespace

// A click held in the wait takes effect before the box shows.
TEST_F(MessageAfterHeldInput, AClickHeldInTheWaitIsHandledBeforeTheBox) {
    const int paletteBefore = s().pa;
    const auto seen = Run([](int) {}, [&] { ClickQueued(form.WFCo); }, [] {});
    ASSERT_TRUE(seen);
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Wave input device stopped recording!!"});
    EXPECT_EQ(seen->palette, (paletteBefore + 1) % 3) << "the click waited for the box";
    EXPECT_EQ(s().pa, (paletteBefore + 1) % 3);
    EXPECT_FALSE(form.WFCo->isDown());
}

// A press held in the wait whose release the user gives while the box is
// up: the release never reaches the window, and the button must not stay
// pressed, nor be clicked after the box.
TEST_F(MessageAfterHeldInput, APressHeldInTheWaitLeavesNothingPressed) {
    const int paletteBefore = s().pa;
    const QPointF button = Centre(form.WFCo);
    const auto seen =
        Run([](int) {}, [&] { LeftButton(QEvent::MouseButtonPress, button, Delivery::Queued); },
            [&] { ReleaseOnTheBox(button); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Wave input device stopped recording!!"});
    EXPECT_FALSE(seen->changeDown);
    EXPECT_FALSE(form.WFCo->isDown()) << "the button was left pressed";
    EXPECT_EQ(s().pa, seen->palette) << "the button was clicked after the box";
    EXPECT_EQ(s().pa, paletteBefore);
}

// An arrow pressed at a pump and released in the wait that ends in the
// box: the release ends the bar's repeat before the box shows, so the bar
// does not step on while the box is up or after it.
TEST_F(MessageAfterHeldInput, AnArrowReleasedInTheWaitStopsBeforeTheBox) {
    const QPointF arrow = RightArrow(form.WFGain);
    const auto seen = Run(
        [&](int pass) {
            if (pass == 1) {
                LeftButton(QEvent::MouseButtonPress, arrow, Delivery::Now);
            }
        },
        [&] { LeftButton(QEvent::MouseButtonRelease, arrow, Delivery::Queued); }, [] {});
    ASSERT_TRUE(seen);
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Wave input device stopped recording!!"});
    EXPECT_GT(seen->gain, 1) << "the press did not step the bar";
    EXPECT_EQ(form.WFGain->value(), seen->gain) << "the bar stepped on while the box was up";
    EXPECT_EQ(s().WFGainFactor, GainFactorOf(seen->gain));
}

namespace {

// A control pressed at a pump, so that its press is delivered, and held
// down while the device stops in the next wait: the release the user then
// gives goes to the window the box blocks, and is lost.
struct StillDownCase {
    const char* name;
    std::function<QPointF(BlockWait&)> where;
    // The press reached the control: a thumb or a button is down; an arrow
    // has stepped the bar, and shows that it stays pressed only by its
    // repeat, which the test counts for every case.
    std::function<bool(BlockWait&)> tookThePress;
    std::function<bool(BlockWait&)> shownDown; // none for an arrow
};

void PrintTo(const StillDownCase& c, std::ostream* os) {
    *os << c.name;
}

// Counts the timer events a widget receives: a scroll bar's repeat is its
// only timer.
struct TimerCount : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
        timers += counting && e->type() == QEvent::Timer;
        return false;
    }
    bool counting = false;
    int timers = 0;
};

struct StillDownAtTheBox : MessageAfterHeldInput, testing::WithParamInterface<StillDownCase> {
    // The window as the user leaves it: events served for longer than a
    // scroll bar's repeat takes to start.
    void ServeEvents(std::chrono::milliseconds span) {
        QEventLoop loop;
        QTimer::singleShot(span, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// A point on WF Gain's thumb, at position 1 right of the left arrow.
QPointF Thumb(BlockWait& t) {
    QScrollBar* const bar = t.form.WFGain;
    return QPointF(bar->mapTo(&t.form, QPoint(bar->height() + 3, bar->height() / 2)));
}

} // namespace

// Nothing stays pressed across the box: the control takes its press as
// ended before the box shows, with no click and no step, so it neither
// acts while the box is up nor after it, and its Change handler does not
// run inside the box.
TEST_P(StillDownAtTheBox, IsEndedBeforeTheBoxWithNoEffect) {
    const int paletteBefore = s().pa;
    const QPointF at = GetParam().where(*this);
    TimerCount barTimers;
    form.WFGain->installEventFilter(&barTimers);
    int changesInTheBox = 0;
    auto changeProbe = QObject::connect(form.WFGain, &QScrollBar::valueChanged, &form, [&] {
        changesInTheBox += QApplication::activeModalWidget() != nullptr;
    });
    bool pressedAtThePump = false;
    const auto seen = Run(
        [&](int pass) {
            if (pass == 1) {
                LeftButton(QEvent::MouseButtonPress, at, Delivery::Now);
                pressedAtThePump = GetParam().tookThePress(*this);
            }
        },
        [] {},
        [&] {
            barTimers.counting = true;
            ReleaseOnTheBox(at);
        });
    ServeEvents(700ms);
    QObject::disconnect(changeProbe);
    ASSERT_TRUE(pressedAtThePump) << "the press missed the control";
    ASSERT_TRUE(seen);
    EXPECT_EQ(boxTexts, std::vector<std::string>{"Wave input device stopped recording!!"});
    if (GetParam().shownDown) {
        EXPECT_FALSE(GetParam().shownDown(*this)) << "the control was left pressed";
    }
    EXPECT_EQ(barTimers.timers, 0) << "the bar repeated its step under the box or after it";
    EXPECT_EQ(changesInTheBox, 0) << "the Change handler ran inside the box";
    EXPECT_EQ(form.WFGain->value(), seen->gain) << "the bar moved while the box was up or after";
    EXPECT_EQ(s().WFGainFactor, GainFactorOf(seen->gain));
    EXPECT_EQ(s().pa, paletteBefore) << "the button was clicked";
}

INSTANTIATE_TEST_SUITE_P(
    Controls, StillDownAtTheBox,
    testing::Values(StillDownCase{"AnArrow",
                                  [](BlockWait& t) { return t.RightArrow(t.form.WFGain); },
                                  [](BlockWait& t) { return t.form.WFGain->value() > 1; }, nullptr},
                    StillDownCase{"TheThumb", Thumb,
                                  [](BlockWait& t) { return t.form.WFGain->isSliderDown(); },
                                  [](BlockWait& t) { return t.form.WFGain->isSliderDown(); }},
                    StillDownCase{"AButton", [](BlockWait& t) { return t.Centre(t.form.WFCo); },
                                  [](BlockWait& t) { return t.form.WFCo->isDown(); },
                                  [](BlockWait& t) { return t.form.WFCo->isDown(); }}),
    [](const testing::TestParamInfo<StillDownCase>& info) { return info.param.name; });

namespace {

struct HeldInputCase {
    const char* name;
    std::function<void(BlockWait&)> send;
    bool showsBusy;
};

void PrintTo(const HeldInputCase& c, std::ostream* os) {
    *os << c.name;
}

void PressSpace(BlockWait& t) {
    using Wsi = QWindowSystemInterface;
    Wsi::handleKeyEvent<Wsi::AsynchronousDelivery>(t.Window(), QEvent::KeyPress, Qt::Key_Space,
                                                   Qt::NoModifier, " ");
    Wsi::handleKeyEvent<Wsi::AsynchronousDelivery>(t.Window(), QEvent::KeyRelease, Qt::Key_Space,
                                                   Qt::NoModifier, " ");
}

// The pointer passing over the plot, no button down.
void MoveOverThePlot(BlockWait& t) {
    const QPointF at = t.Centre(t.form.Display);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        t.Window(), at, t.form.mapToGlobal(at), Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
}

struct BusyCursor : BlockWait, testing::WithParamInterface<HeldInputCase> {};

std::optional<Qt::CursorShape> OverrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? std::optional(cursor->shape()) : std::nullopt;
}

} // namespace

// While a click or a key waits for the end of a block of N = 8192, the
// pointer shows the busy cursor, from a moment after it came; once the pump
// has handed it on, the cursor is the desktop's again. The pointer merely
// passing over the window changes nothing.
TEST_P(BusyCursor, ShowsWhileInputWaitsForThePump) {
    UseLongBlocks();
    form.activateWindow();
    form.DoFFT->setFocus();
    std::optional<Qt::CursorShape> before;
    QElapsedTimer sinceSent;
    qint64 firstShownMs = -1;
    bool shownInTheWait = false;
    std::optional<Qt::CursorShape> afterThePump;
    // Looks every 10 ms, from the input's coming to the end of the wait.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &form, [&] {
        if (!BlockQueued()) {
            look.stop();
            return;
        }
        if (OverrideShape() == Qt::BusyCursor && !shownInTheWait) {
            shownInTheWait = true;
            firstShownMs = sinceSent.elapsed();
        }
    });
    RunPasses([&](int pass) {
        if (pass == 1) {
            DuringSecondWait(60ms, [&] {
                before = OverrideShape();
                sinceSent.start();
                GetParam().send(*this);
                look.start(10ms);
            });
            return true;
        }
        afterThePump = OverrideShape();
        return false;
    });
    EXPECT_EQ(before, std::nullopt);
    EXPECT_EQ(shownInTheWait, GetParam().showsBusy);
    if (shownInTheWait) {
        // Not at once: a wait shorter than a moment shows nothing.
        RecordProperty("firstShownMs", static_cast<int>(firstShownMs));
        EXPECT_GE(firstShownMs, 100);
    }
    EXPECT_EQ(afterThePump, std::nullopt);
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BusyCursor,
    testing::Values(HeldInputCase{"AClick", [](BlockWait& t) { t.ClickQueued(t.form.WFCo); }, true},
                    HeldInputCase{"AKey", PressSpace, true},
                    HeldInputCase{"AMoveOfThePointer", MoveOverThePlot, false}),
    [](const testing::TestParamInfo<HeldInputCase>& info) { return info.param.name; });

namespace {

struct BusyCursorWhileDragging : BlockWait {};

} // namespace

// A thumb dragged for 0.6 s at N = 64 has a move held in nearly every wait
// of 8 ms, each handed on at the pump. None waits long enough to show the
// busy cursor, so it does not flicker on and off with every pass: where it
// did, it was up nearly whenever the test looked, as the passes spend
// nearly all their time in the wait. A stall of the machine may make a
// wait long enough to show it a few times, which the bound allows.
TEST_F(BusyCursorWhileDragging, DoesNotFlickerAtShortBlocks) {
    QScrollBar* const bar = form.WFGain;
    const QPointF thumb(bar->mapTo(&form, QPoint(bar->height() + 3, bar->height() / 2)));
    int moves = 0;
    QTimer drag;
    QObject::connect(&drag, &QTimer::timeout, &form, [&] {
        // To and fro over the track's first half.
        DragTo(thumb + QPointF(++moves % 16, 0));
    });
    int looks = 0;
    int busyLooks = 0;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &form, [&] {
        ++looks;
        busyLooks += OverrideShape() == Qt::BusyCursor;
    });
    bool released = false;
    RunPasses([&](int pass) {
        if (pass == 1) {
            LeftButton(QEvent::MouseButtonPress, thumb, Delivery::Now);
            EXPECT_TRUE(bar->isSliderDown()) << "the press missed the thumb";
            drag.start(4ms);
            look.start(2ms);
            QTimer::singleShot(600ms, &form, [&] {
                drag.stop();
                look.stop();
                LeftButton(QEvent::MouseButtonRelease, thumb, Delivery::Queued);
                released = true;
            });
        }
        return !released || bar->isSliderDown(); // on until the release is taken
    });
    RecordProperty("moves", moves);
    RecordProperty("looks", looks);
    RecordProperty("busyLooks", busyLooks);
    EXPECT_GT(moves, 20) << "the drag hardly moved";
    EXPECT_GT(looks, 20);
    EXPECT_LE(busyLooks * 4, looks) << "the busy cursor flickered with the passes";
    EXPECT_EQ(OverrideShape(), std::nullopt);
}
