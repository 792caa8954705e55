#include "ui/held_input.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <chrono>
#include <cstdint>

namespace {

// Long enough that the waits of short blocks, which come many times a
// second, never show it; short enough that a click waiting for a long block
// is seen to be taken at once.
constexpr std::chrono::milliseconds kBusyAfter{150};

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

// How to make the event again from its values, when it is handed on. A
// pointer event made by the toolkit, and any copy of it, shares its point
// with the pointing device's live state until it is delivered: kept for
// later, a release would come back wherever the pointer went meanwhile. So
// a pointer event is made anew just before it is delivered.
std::function<std::unique_ptr<QEvent>()> RemakeOf(const QEvent& e) {
    switch (e.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto& m = static_cast<const QMouseEvent&>(e);
        return [type = m.type(), local = m.position(), scene = m.scenePosition(),
                global = m.globalPosition(), button = m.button(), buttons = m.buttons(),
                modifiers = m.modifiers(), device = m.pointingDevice(),
                time = m.timestamp()]() -> std::unique_ptr<QEvent> {
            auto event = std::make_unique<QMouseEvent>(type, local, scene, global, button, buttons,
                                                       modifiers, device);
            event->setTimestamp(time);
            return event;
        };
    }
    case QEvent::Wheel: {
        const auto& w = static_cast<const QWheelEvent&>(e);
        return [local = w.position(), global = w.globalPosition(), pixels = w.pixelDelta(),
                angle = w.angleDelta(), buttons = w.buttons(), modifiers = w.modifiers(),
                phase = w.phase(), inverted = w.inverted(), device = w.pointingDevice(),
                time = w.timestamp()]() -> std::unique_ptr<QEvent> {
            auto event = std::make_unique<QWheelEvent>(local, global, pixels, angle, buttons,
                                                       modifiers, phase, inverted,
                                                       Qt::MouseEventNotSynthesized, device);
            event->setTimestamp(time);
            return event;
        };
    }
    case QEvent::Enter: {
        const auto& n = static_cast<const QEnterEvent&>(e);
        return [local = n.position(), scene = n.scenePosition(), global = n.globalPosition(),
                device = n.pointingDevice()]() -> std::unique_ptr<QEvent> {
            return std::make_unique<QEnterEvent>(local, scene, global, device);
        };
    }
    default: { // keys and the pointer's leaving carry no point
        std::shared_ptr<QEvent> copy(e.clone());
        return [copy]() { return std::unique_ptr<QEvent>(copy->clone()); };
    }
    }
}

// What the user expects to see taken: a press, release, key or wheel turn,
// and a drag. The pointer merely passing over the window is held too, but
// shows nothing: it changes nothing the user waits to see.
bool ShowsItWaits(const HeldInput::Held& kept) {
    switch (kept.type) {
    case QEvent::MouseMove:
        return kept.buttons != Qt::NoButton;
    case QEvent::Enter:
    case QEvent::Leave:
        return false;
    default:
        return true;
    }
}

bool IsPointerButton(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
}

bool SameMove(const HeldInput::Held& kept, const QEvent& e) {
    return kept.type == QEvent::MouseMove && e.type() == QEvent::MouseMove &&
           kept.buttons == static_cast<const QMouseEvent&>(e).buttons();
}

// The control of a window that the toolkit gives a press at `at`: the
// innermost widget there that takes the mouse, else the window's own.
QWidget* ControlAt(QWindow* window, QPointF at) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window) {
            QWidget* child = top->childAt(at.toPoint());
            return child != nullptr ? child : top;
        }
    }
    return nullptr;
}

} // namespace

HeldInput::HeldInput() {
    busySoon_.setSingleShot(true);
    busySoon_.setInterval(kBusyAfter);
    QObject::connect(&busySoon_, &QTimer::timeout, this, [this] {
        if (!busy_ && !held_.empty()) {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
            busy_ = true;
        }
    });
    QCoreApplication::instance()->installEventFilter(this);
}

HeldInput::~HeldInput() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
        ShowIdle();
    }
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* e) {
    if (!holding_) {
        if (receiver->isWindowType()) {
            NoteDelivered(static_cast<QWindow*>(receiver), *e);
        }
        return false;
    }
    // The controls' own timers act as the user's hand would: a scroll bar
    // held down repeats its step, a list scrolls on while the pointer is
    // dragged past its edge. While what is held cannot end what they do,
    // the hand is where the control last saw it as far as they are
    // concerned, and they run as on an idle window; their handlers wait for
    // the pump (Form1::Handle). Once input is held that may end them (a
    // release, the pointer leaving the pressed control, a key), they wait
    // for it. A timer that is not delivered fires again a full interval
    // later.
    if (e->type() == QEvent::Timer && receiver->isWidgetType()) {
        return timersWait_;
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
    return Hold(static_cast<QWindow*>(receiver), e);
}

bool HeldInput::Hold(QWindow* window, QEvent* e) {
    timersWait_ = timersWait_ || !LeavesTimersRunning(window, *e);
    const bool sameWindowAsLast = !held_.empty() && held_.back().window == window;
    // A pointer moving over a window for a whole block leaves thousands of
    // moves; only where it went matters, so a move replaces the move kept
    // just before it.
    if (sameWindowAsLast && SameMove(held_.back(), *e)) {
        held_.back().remake = RemakeOf(*e);
        return true;
    }
    // The toolkit sends the second press of a double click marked as such,
    // then the double click, and the window passes on only the latter. The
    // mark cannot be made again: the press is kept as a plain press, which
    // the controls take as the double click's (a second click), and the
    // double click itself is left out.
    if (e->type() == QEvent::MouseButtonDblClick) {
        return true;
    }
    Held kept{window, e->type(), Qt::NoButton, Qt::NoButton, RemakeOf(*e)};
    if (e->type() == QEvent::MouseMove) {
        kept.buttons = static_cast<const QMouseEvent*>(e)->buttons();
    } else if (IsPointerButton(e->type())) {
        kept.button = static_cast<const QMouseEvent*>(e)->button();
    }
    held_.push_back(std::move(kept));
    ShowBusySoon(held_.back());
    return true;
}

// What reaches the window, as the toolkit then gives it to the controls:
// the control under the first button pressed has the pointer until the
// last one goes up.
void HeldInput::NoteDelivered(QWindow* window, const QEvent& e) {
    if (!IsPointerButton(e.type())) {
        return;
    }
    const auto& m = static_cast<const QMouseEvent&>(e);
    if (e.type() == QEvent::MouseButtonPress && m.buttons() == m.button()) {
        pressedWindow_ = window;
        pressedControl_ = ControlAt(window, m.position());
    }
    if (window == pressedWindow_) {
        pressedButtons_ = m.buttons();
    }
}

// Only the pointer moving on over the control that has it, with the same
// buttons down, or with none: a scroll bar's arrow held down with a hand
// that trembles a pixel still repeats, and a pointer passing over the
// window holds nothing up. A move that leaves the pressed control, a press,
// release, key or wheel turn may end what a timer does.
bool HeldInput::LeavesTimersRunning(QWindow* window, const QEvent& e) const {
    switch (e.type()) {
    case QEvent::MouseMove: {
        const auto& m = static_cast<const QMouseEvent&>(e);
        if (m.buttons() == Qt::NoButton) {
            return true;
        }
        return m.buttons() == pressedButtons_ && window == pressedWindow_ &&
               pressedControl_ != nullptr && ControlAt(window, m.position()) == pressedControl_;
    }
    case QEvent::Enter:
    case QEvent::Leave:
        return pressedButtons_ == Qt::NoButton;
    default:
        return false;
    }
}

void HeldInput::ShowBusySoon(const Held& kept) {
    if (!busy_ && !busySoon_.isActive() && ShowsItWaits(kept)) {
        busySoon_.start();
    }
}

void HeldInput::ShowIdle() {
    busySoon_.stop();
    if (busy_) {
        QGuiApplication::restoreOverrideCursor();
        busy_ = false;
    }
}

void HeldInput::HandOn() {
    // One at a time, each made just before it goes, and taken off the list
    // first: a handler that pumps events itself (Pause) hands on the rest
    // from inside, in order. Such a handler may keep the window a long time
    // with nothing held, so the cursor goes back first.
    ShowIdle();
    timersWait_ = false;
    while (!held_.empty()) {
        Held next = std::move(held_.front());
        held_.pop_front();
        if (next.window != nullptr) {
            const std::unique_ptr<QEvent> event = next.remake();
            QCoreApplication::sendEvent(next.window, event.get());
        }
    }
}

void HeldInput::HandOnFinished() {
    DropUnfinishedPresses();
    HandOn();
    EndPressStillDown();
}

void HeldInput::EndPressStillDown() {
    QWindow* const window = pressedWindow_;
    if (window == nullptr || pressedButtons_ == Qt::NoButton) {
        return;
    }
    // Released outside the window, so away from every control: a button let
    // go off itself is not clicked, a check box not checked, and a scroll
    // bar ends its repeat or drag wherever the release is. The toolkit gives
    // it to the control that has the pointer, as it would the user's.
    const QPointF away(-1, -1);
    Qt::MouseButtons stillDown = pressedButtons_;
    for (std::uint32_t bit = 1; bit != 0 && stillDown != Qt::NoButton; bit <<= 1U) {
        const auto button = static_cast<Qt::MouseButton>(bit);
        if (!stillDown.testFlag(button)) {
            continue;
        }
        stillDown &= ~Qt::MouseButtons(button);
        QMouseEvent release(QEvent::MouseButtonRelease, away, away, window->mapToGlobal(away),
                            button, stillDown, QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(window, &release);
    }
}

void HeldInput::DropUnfinishedPresses() {
    // The first press with no release of its button after it.
    std::size_t cut = held_.size();
    Qt::MouseButtons releasedLater;
    for (std::size_t i = held_.size(); i-- > 0;) {
        const Held& kept = held_[i];
        if (kept.type == QEvent::MouseButtonRelease) {
            releasedLater |= kept.button;
        } else if (kept.type == QEvent::MouseButtonPress) {
            if (!releasedLater.testFlag(kept.button)) {
                cut = i;
            }
            releasedLater &= ~Qt::MouseButtons(kept.button);
        }
    }
    // From there on that button stays down, so every move belongs to the
    // unfinished press and goes with it; so does each later press, with its
    // release. A release of a press made before, a key or a wheel turn
    // stays.
    Qt::MouseButtons leftOut;
    std::deque<Held> finished;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        Held& kept = held_[i];
        if (i >= cut) {
            if (kept.type == QEvent::MouseButtonPress) {
                leftOut |= kept.button;
                continue;
            }
            if (kept.type == QEvent::MouseButtonRelease && leftOut.testFlag(kept.button)) {
                leftOut &= ~Qt::MouseButtons(kept.button);
                continue;
            }
            if (kept.type == QEvent::MouseMove) {
                continue;
            }
        }
        finished.push_back(std::move(kept));
    }
    held_ = std::move(finished);
}
