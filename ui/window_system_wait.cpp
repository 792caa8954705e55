#include "ui/window_system_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>

namespace {

// The device's thread calls this. wakeUp() is thread-safe, and a wake-up
// that comes before the loop sleeps makes its next sleep end at once.
void WakeDispatcher(void* dispatcher) {
    static_cast<QAbstractEventDispatcher*>(dispatcher)->wakeUp();
}

} // namespace

WindowSystemWait::WindowSystemWait() : dispatcher_(QAbstractEventDispatcher::instance()) {
    bound_.setSingleShot(true);
    bound_.setTimerType(Qt::PreciseTimer);
}

void WindowSystemWait::ServeUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    bound_.start(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        left.count(), 0, std::chrono::milliseconds::rep{1} << 30)));
    serving_ = true;
    heldInput_.SetHolding(true);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    heldInput_.SetHolding(false);
    serving_ = false;
    bound_.stop();
}

HeaderWakeUp WindowSystemWait::WakeUp() const {
    return {&WakeDispatcher, dispatcher_};
}
