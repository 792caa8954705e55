// When the window's events arrive and what they do: the scroll bars' Change,
// their keys and wheel, the lists' selection, and Unload.
#include "tests/ui/form_fixture.h"
#include "tests/ui/loaded_form.h"
#include "ui/scroll_rules.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <vector>

namespace {

// Mouse events sent straight to a scroll bar, and where its parts are.
class BarDriver {
  public:
    explicit BarDriver(QScrollBar* bar) : bar_(bar) {}

    QRect Part(QStyle::SubControl part) const {
        QStyleOptionSlider option;
        option.initFrom(bar_);
        option.subControls = QStyle::SC_All;
        option.orientation = bar_->orientation();
        option.minimum = bar_->minimum();
        option.maximum = bar_->maximum();
        option.sliderPosition = bar_->sliderPosition();
        option.sliderValue = bar_->value();
        option.singleStep = bar_->singleStep();
        option.pageStep = bar_->pageStep();
        return bar_->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar_);
    }
    void Press(QPoint at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void DragTo(QPoint at) { Send(QEvent::MouseMove, at, Qt::LeftButton); }
    void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void Click(QPoint at) {
        Press(at);
        Release(at);
    }

  private:
    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, bar_->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(bar_, &event);
    }
    QScrollBar* bar_;
};

struct ScrollChange : FormTest, testing::WithParamInterface<bool> {
    ScrollChange() { form.show(); }
    QScrollBar* Bar() { return GetParam() ? form.WFGain : form.WFThresh; }
};

} // namespace

TEST_P(ScrollChange, OneChangePerArrowOrTrackClick) {
    QScrollBar* bar = Bar();
    bar->setValue(10);
    BarDriver driver(bar);
    QSignalSpy changes(bar, &QScrollBar::valueChanged);

    struct Step {
        QStyle::SubControl part;
        int value;
    };
    const Step steps[] = {
        {QStyle::SC_ScrollBarAddLine, 11}, // right arrow
        {QStyle::SC_ScrollBarSubLine, 10}, // left arrow
        {QStyle::SC_ScrollBarSubLine, 9},
        {QStyle::SC_ScrollBarAddPage, 10}, // track right of the thumb: one page of 1
        {QStyle::SC_ScrollBarSubPage, 9},  // track left of it
    };
    for (const Step& s : steps) {
        const QRect part = driver.Part(s.part);
        ASSERT_FALSE(part.isEmpty());
        const int before = static_cast<int>(changes.count());
        driver.Click(part.center());
        ASSERT_EQ(changes.count(), before + 1);
        EXPECT_EQ(changes.last().at(0).toInt(), s.value);
        EXPECT_EQ(bar->value(), s.value);
    }
}

TEST_P(ScrollChange, DraggedThumbChangesOnlyWhenReleased) {
    QScrollBar* bar = Bar();
    bar->setValue(1);
    BarDriver driver(bar);
    QSignalSpy changes(bar, &QScrollBar::valueChanged);

    const QRect thumb = driver.Part(QStyle::SC_ScrollBarSlider);
    const QRect groove = driver.Part(QStyle::SC_ScrollBarGroove);
    driver.Press(thumb.center());
    for (int x = thumb.center().x(); x <= groove.right(); x += 3) {
        driver.DragTo({x, thumb.center().y()});
    }
    EXPECT_EQ(bar->sliderPosition(), 20) << "the thumb follows the mouse";
    EXPECT_EQ(changes.count(), 0) << "no Change while dragging";
    EXPECT_EQ(bar->value(), 1);

    driver.Release({groove.right(), thumb.center().y()});
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.last().at(0).toInt(), 20);
}

TEST_P(ScrollChange, ThumbDroppedWhereItStartedChangesNothing) {
    QScrollBar* bar = Bar();
    bar->setValue(5);
    BarDriver driver(bar);
    QSignalSpy changes(bar, &QScrollBar::valueChanged);
    const QRect thumb = driver.Part(QStyle::SC_ScrollBarSlider);
    driver.Press(thumb.center());
    driver.DragTo(thumb.center() + QPoint(12, 0));
    driver.DragTo(thumb.center());
    driver.Release(thumb.center());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(bar->value(), 5);
}

// Keys on the focused bar move the thumb as its arrows do: Left and Down
// lower the value, Right and Up raise it. Page Up pages towards the left
// end and Page Down towards the right, as on any horizontal scroll bar.
TEST_P(ScrollChange, KeysMoveTheThumbTheWayOfItsArrows) {
    QScrollBar* bar = Bar();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    bar->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), bar);
    BarDriver driver(bar);
    struct Case {
        Qt::Key key;
        const char* name;
        int value;
    };
    const Case cases[] = {
        {Qt::Key_Left, "Left", 9},     {Qt::Key_Down, "Down", 9},
        {Qt::Key_Right, "Right", 11},  {Qt::Key_Up, "Up", 11},
        {Qt::Key_PageUp, "PageUp", 9}, {Qt::Key_PageDown, "PageDown", 11},
        {Qt::Key_Home, "Home", 1},     {Qt::Key_End, "End", 20},
    };
    for (const Case& c : cases) {
        bar->setValue(10);
        const int thumbBefore = driver.Part(QStyle::SC_ScrollBarSlider).x();
        QSignalSpy changes(bar, &QScrollBar::valueChanged);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(bar->value(), c.value) << c.name;
        EXPECT_EQ(changes.count(), 1) << c.name;
        const int thumbAfter = driver.Part(QStyle::SC_ScrollBarSlider).x();
        EXPECT_EQ(thumbAfter > thumbBefore, c.value > 10) << c.name << ": the thumb's way";
        EXPECT_EQ(GetParam() ? form.State().WFGainFactor : form.State().WFThreshLevel,
                  GetParam() ? GainFactorOf(c.value) : ThreshLevelOf(c.value))
            << c.name << ": Change took the new position";
    }
}

// The wheel turned towards the user, or tilted right, moves the thumb right;
// turned away, or tilted left, moves it left.
TEST_P(ScrollChange, WheelMovesTheThumbTheWayItTurns) {
    QScrollBar* bar = Bar();
    BarDriver driver(bar);
    struct Case {
        QPoint angleDelta;
        int value;
    };
    const Case cases[] = {
        {{0, -120}, 11}, // towards the user
        {{0, 120}, 9},   // away
        {{-120, 0}, 11}, // tilted right
        {{120, 0}, 9},   // tilted left
    };
    for (const Case& c : cases) {
        bar->setValue(10);
        const int thumbBefore = driver.Part(QStyle::SC_ScrollBarSlider).x();
        const QPointF at = QRectF(bar->rect()).center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), c.angleDelta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        EXPECT_EQ(bar->value(), c.value) << c.angleDelta.x() << "," << c.angleDelta.y();
        EXPECT_EQ(driver.Part(QStyle::SC_ScrollBarSlider).x() > thumbBefore, c.value > 10);
    }
}

INSTANTIATE_TEST_SUITE_P(GainAndThreshold, ScrollChange, testing::Bool(),
                         [](const auto& info) { return info.param ? "WFGain" : "WFThresh"; });

TEST_F(FormTest, ClosingTheWindowUnloadsItAndEndsTheProgram) {
    form.show();
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitStatus, ExitStatus::Success);
    EXPECT_FALSE(form.isVisible());
}

namespace {

// The two lists after Load: "Hamming" and "1024" selected.
struct ListChoice : LoadedForm, testing::WithParamInterface<bool> {
    QListWidget* List() { return GetParam() ? form.FFTSize : form.WindType; }
    std::vector<int> SelectedRows() {
        std::vector<int> rows;
        for (const QListWidgetItem* item : List()->selectedItems()) {
            rows.push_back(List()->row(item));
        }
        return rows;
    }
    void CtrlClick(int row) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          List()->visualItemRect(List()->item(row)).center());
    }
    // Exactly the one item selected, the one current, and the one in use.
    void ExpectChosen(int row, const char* after) {
        EXPECT_EQ(SelectedRows(), std::vector<int>{row}) << after;
        EXPECT_EQ(List()->currentRow(), row) << after;
        if (GetParam()) {
            EXPECT_EQ(QString::number(s().FFTPoints), List()->item(row)->text()) << after;
        }
    }
};

} // namespace

// A single-selection list cannot be emptied: Ctrl with a click or a key
// selects the item it reaches like a plain click or key does.
TEST_P(ListChoice, CtrlKeepsExactlyOneItemSelected) {
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const int loaded = List()->currentRow();
    ExpectChosen(loaded, "Load");

    CtrlClick(loaded);
    ExpectChosen(loaded, "Ctrl+click on the selected item");

    CtrlClick(loaded + 1);
    ExpectChosen(loaded + 1, "Ctrl+click on another item");

    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Space, Qt::ControlModifier);
    ExpectChosen(loaded + 1, "Ctrl+Space on the selected item");

    QTest::keyClick(List(), Qt::Key_Up, Qt::ControlModifier);
    ExpectChosen(loaded, "Ctrl+Up");
}

INSTANTIATE_TEST_SUITE_P(SizeAndWindow, ListChoice, testing::Bool(),
                         [](const auto& info) { return info.param ? "FFTSize" : "WindType"; });
