// The window's side of the block wait.
//
// While a block records, the window's thread goes on answering the window
// system: repaints and exposes, the window manager's or compositor's pings,
// a close from the title bar. The user's mouse and keyboard input is held
// (HeldInput) until the pump at the end of the pass, so no handler of the
// user's runs while a buffer is queued. The thread still sleeps: in the
// event loop, until the device side wakes it through the header, an event
// arrives for the window, or the wait's bound passes.
#pragma once

#include "capture/block_wait_host.h"
#include "ui/held_input.h"

#include <QTimer>

class QAbstractEventDispatcher;

class WindowSystemWait final : public BlockWaitHost {
  public:
    // Serves the event loop of the thread that constructs it.
    WindowSystemWait();

    void ServeUntil(std::chrono::steady_clock::time_point deadline) override;
    HeaderWakeUp WakeUp() const override;

    // Inside ServeUntil: a block is queued, and anything that runs now runs
    // in the middle of a pass.
    bool Serving() const { return serving_; }

    // Hands the input held during the waits on to the window, for the pump
    // at the end of the pass.
    void HandOnHeldInput() { heldInput_.HandOn(); }

    // The same before a message box, which takes the user's input from
    // then on; a press whose release has not come is left out, or, handed
    // on before, ended.
    void HandOnFinishedHeldInput() { heldInput_.HandOnFinished(); }

  private:
    QAbstractEventDispatcher* dispatcher_;
    // Wakes the loop at the wait's bound; it does nothing else.
    QTimer bound_;
    HeldInput heldInput_;
    bool serving_ = false;
};
