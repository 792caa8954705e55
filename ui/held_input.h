// The user's input that arrives while a block records, kept for the pump at
// the end of the pass.
//
// The block wait answers the window system, which includes the title bar's
// close; the toolkit counts that close as user input, so leaving all user
// input queued in the toolkit would leave the close waiting too. Instead
// the wait lets every event through but this filter, which takes the
// mouse, keyboard and wheel events addressed to a window and keeps them,
// in order, until they are handed on; and holds back the controls' own
// timers while it keeps any. The pointer shows the busy cursor while a
// click, key or wheel turn waits here, so that the user sees it was taken.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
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
    // it.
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
    void ShowBusy(const Held& kept);
    void ShowIdle();
    void DropUnfinishedPresses();

    bool holding_ = false;
    std::deque<Held> held_;
    // The busy cursor is set on the application, over every control.
    bool busy_ = false;
};
