// When the window's events arrive: the scroll bars' Change, and Unload.
#include "tests/ui/form_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionSlider>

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
