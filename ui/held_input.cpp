#include "ui/held_input.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// What the user does with mouse, keyboard, wheel, touch or pen, and the
// pointer leaving a window (its entering is an input event already), so
// that enter and leave stay in order.
bool IsUserInput(const QEvent& e) {
    return e.isInputEvent() || e.type() == QEvent::Leave;
}

} // namespace

HeldInput::HeldInput() {
    QCoreApplication::instance()->installEventFilter(this);
}

HeldInput::~HeldInput() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* e) {
    // The toolkit hands input to the window first, which passes it on to
    // its widgets: keeping it there keeps it whole.
    if (!holding_ || !receiver->isWindowType() || !IsUserInput(*e)) {
        return false;
    }
    held_.emplace_back(static_cast<QWindow*>(receiver), std::unique_ptr<QEvent>(e->clone()));
    return true;
}

void HeldInput::HandOn() {
    for (auto& [window, event] : held_) {
        if (window != nullptr) {
            QCoreApplication::postEvent(window, event.release());
        }
    }
    held_.clear();
}
