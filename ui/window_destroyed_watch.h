// Ends the program when another X client destroys its window.
//
// A window can be destroyed outright from outside (XDestroyWindow, as
// `xdotool windowclose` does), with no close request first. The toolkit then
// neither closes the widget nor tells it, so the program would run on with
// no window: still recording, with nothing on the screen that shows it or
// stops it. The X server does tell the window's own client, with a
// DestroyNotify; this watch takes that as the user's close.
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

class QWidget;

class WindowDestroyedWatch final : public QAbstractNativeEventFilter {
  public:
    // Watches `window` for as long as the watch lives; `closeWindow` runs
    // when the window system destroys the window under it.
    WindowDestroyedWatch(const QWidget& window, std::function<void()> closeWindow);
    ~WindowDestroyedWatch() override;
    WindowDestroyedWatch(const WindowDestroyedWatch&) = delete;
    WindowDestroyedWatch& operator=(const WindowDestroyedWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    const QWidget& window_;
    std::function<void()> closeWindow_;
};
