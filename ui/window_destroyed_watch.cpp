#include "ui/window_destroyed_watch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <utility>

WindowDestroyedWatch::WindowDestroyedWatch(const QWidget& window, std::function<void()> closeWindow)
    : window_(window), closeWindow_(std::move(closeWindow)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowDestroyedWatch::~WindowDestroyedWatch() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowDestroyedWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Only the X11 platform destroys windows from outside; elsewhere the
    // window system asks for a close, which the window handles itself.
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event that another client sent: a destroyed
    // window is reported by the server alone.
    if (event->response_type != XCB_DESTROY_NOTIFY) {
        return false;
    }
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // When the toolkit destroys the window itself, the widget has let go of
    // its id (or is gone, and this watch with it) by the time the server's
    // notice arrives: only a destruction by someone else matches here.
    const WId id = window_.internalWinId();
    if (id != 0 && destroyed->window == id) {
        closeWindow_();
    }
    return false;
}
