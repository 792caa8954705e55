// The window recording from a device that keeps real time, so that each
// block wait lasts a block, and the ways a test acts inside that wait: with
// input queued as the window system sends it, which the window must hold
// for the pump at the end of the pass.
#pragma once

#include "tests/ui/loaded_form.h"

#include <QScrollBar>
#include <qpa/qwindowsysteminterface.h>

#include <chrono>

inline DeviceScript RealTimeTone() {
    DeviceScript script = OneToneDevice();
    script.samplesPerSecond = 8000;
    return script;
}

struct BlockWait : LoadedForm {
    explicit BlockWait(DeviceScript script = RealTimeTone()) : LoadedForm(std::move(script)) {}

    // Blocks of N = 8192, 1.02 s each. The probes below act 60 to 300 ms
    // into a wait, so a busy machine may run them most of a second late and
    // they still fall inside it.
    void UseLongBlocks() { form.FFTSize->setCurrentRow(7); }

    // A buffer is with the device: prepared, queued and not yet done.
    bool BlockQueued() const {
        const std::uint32_t flags = form.State().WaveHdr.dwFlags.load();
        return (flags & WHDR_PREPARED) != 0 && (flags & WHDR_DONE) == 0;
    }

    // Runs `during` inside the wait of pass 2, `delay` into it.
    void DuringSecondWait(std::chrono::milliseconds delay, std::function<void()> during) {
        QTimer::singleShot(delay, &form, [this, during = std::move(during)] {
            ASSERT_TRUE(BlockQueued()) << "the timer fired outside the wait";
            during();
        });
    }

    QWindow* Window() { return form.windowHandle(); }
    QPointF Centre(QWidget* w) { return QPointF(w->mapTo(&form, w->rect().center())); }
    // The middle of a horizontal scroll bar's right arrow, in the window.
    QPointF RightArrow(QScrollBar* bar) {
        return QPointF(bar->mapTo(&form, QPoint(bar->width() - 4, bar->height() / 2)));
    }

    void CheckInputWaitsForThePump(const std::function<void()>& send);

    // The left button pressed or released at `at` in the window, as the
    // window system sends it: queued, or handled before the call returns.
    enum class Delivery { Queued, Now };
    void LeftButton(QEvent::Type type, QPointF at, Delivery delivery) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        using Wsi = QWindowSystemInterface;
        if (delivery == Delivery::Now) {
            Wsi::handleMouseEvent<Wsi::SynchronousDelivery>(Window(), at, form.mapToGlobal(at),
                                                            buttons, Qt::LeftButton, type);
        } else {
            Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(Window(), at, form.mapToGlobal(at),
                                                             buttons, Qt::LeftButton, type);
        }
    }

    // The pointer moved to `at` with the left button down, queued.
    void DragTo(QPointF at) {
        using Wsi = QWindowSystemInterface;
        Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(
            Window(), at, form.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, QEvent::MouseMove);
    }

    // A quick click on a control, queued as the window system sends it.
    void ClickQueued(QWidget* w) {
        const QPointF at = Centre(w);
        const QPointF global = form.mapToGlobal(at);
        using Wsi = QWindowSystemInterface;
        Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(Window(), at, global, Qt::NoButton,
                                                         Qt::NoButton, QEvent::MouseMove);
        Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(Window(), at, global, Qt::LeftButton,
                                                         Qt::LeftButton, QEvent::MouseButtonPress);
        Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(
            Window(), at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    }
};
