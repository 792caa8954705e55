// A horizontal scroll bar whose keys move the thumb the way its own arrows
// do.
//
// QScrollBar inverts its controls from the start: on a vertical bar in a
// scrolled view, Down, Page Down and the wheel turned towards the user must
// raise the value, which grows downward. Qt 6.4 applies the same inversion
// to Left and Right, so on a horizontal bar Left raises the value and moves
// the thumb right, and Up lowers it. Here Left and Down lower the value and
// Right and Up raise it, as on a slider. Page Up and Page Down, Home and End
// and the wheel keep the scroll bar's own behaviour: Page Up pages towards
// the left end, Page Down towards the right, and the wheel turned away from
// the user (or tilted left) moves the thumb left, turned towards the user
// (or tilted right) moves it right.
//
// A scroll bar with the keyboard focus shows it with the style's focus frame
// around the whole bar: styles such as Fusion draw none on a scroll bar,
// which would leave a keyboard user not knowing where the keys go.
#pragma once

#include <QScrollBar>

class HScrollBar : public QScrollBar {
    Q_OBJECT

  public:
    explicit HScrollBar(QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};
