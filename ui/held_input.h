// The user's input that arrives while a block records, kept for the pump at
// the end of the pass.
//
// The block wait answers the window system, which includes the title bar's
// close; the toolkit counts that close as user input, so leaving all user
// input queued in the toolkit would leave the close waiting too. Instead
// the wait lets every event through but this filter, which takes the
// mouse, keyboard and wheel events addressed to a window and keeps them,
// in order, until they are handed on; and holds back the controls' own
// timers while it keeps any that may end what they do. The pointer shows
// the busy cursor once a click, key, wheel turn or drag has waited here a
// moment, so that the user sees it was taken.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <functional>
#include <memory>

class HeldInput final : public QObject {
  public:
    // Filters the application's events for as long as it lives.
    HeldInput();
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // While holding, input for any window is kept instead of delivered.
    void SetHolding(bool holding) { holding_ = holding; }

    // Delivers what was kept to its windows, in the order it came, before
    // any timer of the controls or newer input.
    void HandOn();

    // The same before a modal message box takes the user's input, except
    // for a press whose release has not come: its release would reach a
    // window that the box blocks, and the control would stay pressed, so the
    // press is left out, with the pointer's moves and presses that followed
    // it. A press handed on earlier whose button is still down is ended, as
    // a release away from every control: no click, no step.
    void HandOnFinished();

    struct Held {
        QPointer<QWindow> window;
        QEvent::Type type;
        Qt::MouseButton button;   // of a press or release
        Qt::MouseButtons buttons; // of a move
        std::function<std::unique_ptr<QEvent>()> remake;
    };

  protected:
    bool eventFilter(QObject* receiver, QEvent* e) override;

  private:
    bool Hold(QWindow* window, QEvent* e);
    void NoteDelivered(QWindow* window, const QEvent& e);
    bool LeavesTimersRunning(QWindow* window, const QEvent& e) const;
    void ShowBusySoon(const Held& kept);
    void ShowIdle();
    void DropUnfinishedPresses();
    void EndPressStillDown();

    bool holding_ = false;
    std::deque<Held> held_;
    // Something held may end what the controls' timers do.
    bool timersWait_ = false;

    // The buttons down since a press that reached its window, and the
    // control under that press, which has the pointer until they go up.
    QPointer<QWindow> pressedWindow_;
    QPointer<QWidget> pressedControl_;
    Qt::MouseButtons pressedButtons_;

    // Started when the first input that shows is held: a wait shorter than
    // it shows nothing, so short blocks never make the cursor flicker.
    QTimer busySoon_;
    // The busy cursor is set on the application, over every control.
    bool busy_ = false;
};
