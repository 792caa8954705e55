// The user's input that arrives while a block records, kept for the pump at
// the end of the pass.
//
// The block wait answers the window system, which includes the title bar's
// close; the toolkit counts that close as user input, so leaving all user
// input queued in the toolkit would leave the close waiting too. Instead
// the wait lets every event through but this filter, which takes the
// mouse, keyboard and wheel events addressed to a window and keeps them,
// in order, until they are handed on; and holds back the controls' own
// timers meanwhile.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

class QEvent;

class HeldInput final : public QObject {
  public:
    // Filters the application's events for as long as it lives.
    HeldInput();
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // While holding, input for any window is kept instead of delivered.
    void SetHolding(bool holding) { holding_ = holding; }

    // Posts what was kept to its windows, in the order it came, and
    // delivers it, before any timer of the controls or newer input.
    void HandOn();

  protected:
    bool eventFilter(QObject* receiver, QEvent* e) override;

  private:
    bool holding_ = false;
    std::vector<std::pair<QPointer<QWindow>, std::unique_ptr<QEvent>>> held_;
};
