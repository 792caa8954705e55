#include "ui/held_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

namespace {

// What the user does with mouse, keyboard or wheel, and the pointer leaving
// a window (its entering is an input event already), so that enter and
// leave stay in order.
bool IsUserInput(const QEvent& e) {
    return e.isInputEvent() || e.type() == QEvent::Leave;
}

// Touch and pen input that the window leaves unaccepted comes back as mouse
// events, which are held like any other; kept as they are, a tap would
// reach controls that do not take touch, and do nothing.
bool BecomesMouseInput(const QEvent& e) {
    switch (e.type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool SameMove(const QEvent& kept, const QEvent& e) {
    return kept.type() == QEvent::MouseMove && e.type() == QEvent::MouseMove &&
           static_cast<const QMouseEvent&>(kept).buttons() ==
               static_cast<const QMouseEvent&>(e).buttons();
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
    if (!holding_) {
        return false;
    }
    // The controls' own timers act as the user's hand would: a scroll bar
    // held down repeats its step, a list scrolls on while the pointer is
    // dragged past its edge. They wait too; a timer that is not delivered
    // comes again once the wait is over.
    if (e->type() == QEvent::Timer && receiver->isWidgetType()) {
        return true;
    }
    // The toolkit hands input to the window first, which passes it on to
    // its widgets: keeping it there keeps it whole.
    if (!receiver->isWindowType()) {
        return false;
    }
    if (BecomesMouseInput(*e)) {
        e->ignore();
        return true;
    }
    if (!IsUserInput(*e)) {
        return false;
    }
    auto* window = static_cast<QWindow*>(receiver);
    // A pointer moving over a window for a whole block leaves thousands of
    // moves; only where it went matters, so a move replaces the move kept
    // just before it.
    if (!held_.empty() && held_.back().first == window && SameMove(*held_.back().second, *e)) {
        held_.back().second.reset(e->clone());
        return true;
    }
    held_.emplace_back(window, std::unique_ptr<QEvent>(e->clone()));
    return true;
}

void HeldInput::HandOn() {
    if (held_.empty()) {
        return;
    }
    for (auto& [window, event] : held_) {
        if (window != nullptr) {
            QCoreApplication::postEvent(window, event.release());
        }
    }
    held_.clear();
    // Posted, so that a handler that pumps events itself (Pause) lets the
    // rest through in order; sent now, so that a release ends a scroll
    // bar's repeat before its timer steps again.
    QCoreApplication::sendPostedEvents();
}
