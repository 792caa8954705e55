#include "ui/kept_look_line_edit.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

KeptLookLineEdit::KeptLookLineEdit(QWidget* parent) : QLineEdit(parent) {}

KeptLookLineEdit::Look KeptLookLineEdit::CurrentLook(QImage::Format format) const {
    const int state = (isEnabled() ? 1 : 0) | (isActiveWindow() ? 2 : 0) | (underMouse() ? 4 : 0) |
                      (isReadOnly() ? 8 : 0) | (hasFrame() ? 16 : 0);
    return {text(),
            displayText(),
            inputMask(),
            size(),
            palette().cacheKey(),
            font().key(),
            logicalDpiY(),
            style(),
            state,
            static_cast<int>(alignment()),
            cursorPosition(),
            selectionStart(),
            selectedText(),
            static_cast<int>(echoMode()),
            placeholderText(),
            textMargins(),
            static_cast<int>(layoutDirection()),
            pos(),
            parentWidget() != nullptr ? parentWidget()->palette().cacheKey() : 0,
            format};
}

// Copying kept pixels gives what painting gives only onto the same kind of
// image at the same scale, and without a cursor that blinks. A style sheet
// can make the box's looks depend on more than the look records (its
// ancestors' sheets, pseudo-states). The kind of image, or none.
QImage::Format KeptLookLineEdit::KeepableTarget(const QPainter& painter) const {
    if (hasFocus() || parentWidget() == nullptr || devicePixelRatio() != 1.0 ||
        testAttribute(Qt::WA_StyleSheet)) {
        return QImage::Format_Invalid;
    }
    // Painting through a scale or a rotation (a render into a scaled
    // painter) gives other pixels than the kept ones; the window's own
    // painting only moves the box to its place.
    if (painter.deviceTransform().type() > QTransform::TxTranslate) {
        return QImage::Format_Invalid;
    }
    const QPaintEngine* engine = painter.paintEngine();
    const auto* target =
        engine != nullptr ? dynamic_cast<const QImage*>(engine->paintDevice()) : nullptr;
    if (target == nullptr || target->devicePixelRatio() != 1.0 ||
        (target->format() != QImage::Format_RGB32 &&
         target->format() != QImage::Format_ARGB32_Premultiplied)) {
        return QImage::Format_Invalid;
    }
    return target->format();
}

// What the window paints beneath the box, then the box over it, each by
// its own painting: the pixels a repaint of the box leaves on the screen.
// (Rendering is not possible inside a paint event: the box keeps a look
// after painting it.)
void KeptLookLineEdit::KeepLook(const Look& look) {
    if (look != CurrentLook(look.format) || Find(look) != nullptr) {
        return; // changed since, or kept already
    }
    KeptImage& slot = kept_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % kept_.size();
    slot.look = look;
    slot.pixels = QImage(size(), look.format);
    slot.pixels.fill(Qt::black);
    parentWidget()->render(&slot.pixels, QPoint(), QRegion(geometry()),
                           QWidget::DrawWindowBackground);
    painting_ = true;
    render(&slot.pixels, QPoint(), QRegion(), QWidget::DrawChildren);
    painting_ = false;
}

const QImage* KeptLookLineEdit::Find(const Look& look) const {
    for (const KeptImage& k : kept_) {
        if (!k.pixels.isNull() && k.look == look) {
            return &k.pixels;
        }
    }
    return nullptr;
}

void KeptLookLineEdit::paintEvent(QPaintEvent* e) {
    if (painting_) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter painter(this);
    const QImage::Format format = KeepableTarget(painter);
    if (format != QImage::Format_Invalid) {
        const Look look = CurrentLook(format);
        if (const QImage* pixels = Find(look)) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, *pixels);
            return;
        }
        QMetaObject::invokeMethod(
            this, [this, look] { KeepLook(look); }, Qt::QueuedConnection);
    }
    painter.end();
    QLineEdit::paintEvent(e);
}
