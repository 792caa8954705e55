#include "ui/kept_look_line_edit.h"

#include <QBackingStore>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

KeptLookLineEdit::KeptLookLineEdit(QWidget* parent) : QLineEdit(parent) {}

KeptLookLineEdit::Look KeptLookLineEdit::CurrentLook(QImage::Format format) const {
    const int state = (isEnabled() ? 1 : 0) | (isActiveWindow() ? 2 : 0) | (underMouse() ? 4 : 0) |
                      (isReadOnly() ? 8 : 0) | (hasFrame() ? 16 : 0);
    return {text(),
            displayText(),
            inputMask(),
            size(),
            palette().cacheKey(),
            font(),
            logicalDpiY(),
            style(),
            state,
            static_cast<int>(alignment()),
            cursorPosition(),
            static_cast<int>(echoMode()),
            placeholderText(),
            textMargins(),
            static_cast<int>(layoutDirection()),
            cursorRect(),
            pos(),
            parentWidget() != nullptr ? parentWidget()->palette().cacheKey() : 0,
            format};
}

// Kept pixels are what the box and the window beneath it left in the
// window's backing store: they stand for the box only when it paints there
// again, at one pixel per pixel, and without a text cursor, which the box
// shows while it has the focus, a selection (in some styles) or a drag over
// it, and which blinks. Buttons inside the box (actions, the clear button)
// narrow its text without changing anything the look records, and a style
// sheet can make its looks depend on more (its ancestors' sheets,
// pseudo-states). The backing store's image, or none.
const QImage* KeptLookLineEdit::KeepableTarget(const QPainter& painter) const {
    if (hasFocus() || hasSelectedText() || dragOver_ || !actions().isEmpty() ||
        isClearButtonEnabled() || parentWidget() == nullptr || devicePixelRatio() != 1.0 ||
        testAttribute(Qt::WA_StyleSheet)) {
        return nullptr;
    }
    // Painting through a scale or a rotation (a render into a scaled
    // painter) gives other pixels than the kept ones; the window's own
    // painting only moves the box to its place.
    if (painter.deviceTransform().type() > QTransform::TxTranslate) {
        return nullptr;
    }
    const QPaintEngine* engine = painter.paintEngine();
    QBackingStore* store = window()->backingStore();
    if (engine == nullptr || store == nullptr || engine->paintDevice() != store->paintDevice()) {
        return nullptr;
    }
    const auto* target = dynamic_cast<const QImage*>(engine->paintDevice());
    if (target == nullptr || target->devicePixelRatio() != 1.0 ||
        (target->format() != QImage::Format_RGB32 &&
         target->format() != QImage::Format_ARGB32_Premultiplied)) {
        return nullptr;
    }
    return target;
}

// The box has just painted itself, whole, into its window's backing store,
// over what the window painted beneath it: those pixels are its look, as
// they reach the screen.
void KeptLookLineEdit::KeepPainted(const Look& look, const QImage& target, QRect where) {
    if (Find(look) != nullptr || !target.rect().contains(where)) {
        return;
    }
    KeptImage& slot = kept_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % kept_.size();
    slot.look = look;
    slot.pixels = target.copy(where);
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
    QPainter painter(this);
    const QImage* target = KeepableTarget(painter);
    if (target == nullptr) {
        painter.end();
        QLineEdit::paintEvent(e);
        return;
    }
    const Look look = CurrentLook(target->format());
    if (const QImage* pixels = Find(look)) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, *pixels);
        ++repaintsFromKept_;
        return;
    }
    // Where the box lies in the backing store's image.
    const QRect where = painter.deviceTransform().mapRect(rect());
    painter.end();
    QLineEdit::paintEvent(e);
    // A text wider than the box is scrolled as it paints. Only a look that
    // painting left where it was may later stand in for a paint: copying it
    // scrolls nothing.
    if ((QRegion(rect()) - e->region()).isEmpty() && cursorRect() == look.cursorPlace) {
        KeepPainted(look, *target, where);
    }
}

void KeptLookLineEdit::dragEnterEvent(QDragEnterEvent* e) {
    QLineEdit::dragEnterEvent(e);
    // Only a drag the box takes shows a cursor, and only such a drag ends
    // with a leave or a drop.
    dragOver_ = e->isAccepted();
}

void KeptLookLineEdit::dragLeaveEvent(QDragLeaveEvent* e) {
    dragOver_ = false;
    QLineEdit::dragLeaveEvent(e);
}

void KeptLookLineEdit::dropEvent(QDropEvent* e) {
    dragOver_ = false;
    QLineEdit::dropEvent(e);
}
