#include "display/picture_box.h"

#include "analysis/round_to_int.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Posted once per burst of drawing, so a frame of thousands of primitives
// costs one repaint of the rectangle that changed, when the run loop next
// pumps the window's events.
const QEvent::Type kFlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Far enough outside any image to be clipped, small enough to stay exact.
constexpr double kPixelLimit = 1 << 24;

// The nearest pixel; a coordinate that is not a number lands far outside and
// so is never drawn.
int ToPixelIndex(double position) {
    if (std::isnan(position)) {
        return -static_cast<int>(kPixelLimit);
    }
    return RoundToInt(std::clamp(position, -kPixelLimit, kPixelLimit));
}

// The band that holds a position: the pixel whose cell [p, p + 1) it lies
// in. Not a number lands far outside, as above.
int ToBandIndex(double position) {
    if (std::isnan(position)) {
        return -static_cast<int>(kPixelLimit);
    }
    return static_cast<int>(std::floor(std::clamp(position, -kPixelLimit, kPixelLimit)));
}

// The rectangle spanned by two pixels, both included, in whichever order
// they come. (QRect::normalized() would drop the outer row and column of a
// rectangle given with its corners swapped.)
QRect Spanned(QPoint a, QPoint b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

double PixelsPerUnit(int pixels, float units) {
    return std::max(pixels - 1, 1) / static_cast<double>(units);
}

QRgb ToRgb(Colour c) {
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

int ButtonCode(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton) {
        code |= 1;
    }
    if (buttons & Qt::RightButton) {
        code |= 2;
    }
    if (buttons & Qt::MiddleButton) {
        code |= 4;
    }
    return code;
}

int ShiftCode(Qt::KeyboardModifiers modifiers) {
    int code = 0;
    if (modifiers & Qt::ShiftModifier) {
        code |= 1;
    }
    if (modifiers & Qt::ControlModifier) {
        code |= 2;
    }
    if (modifiers & Qt::AltModifier) {
        code |= 4;
    }
    return code;
}

} // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void PictureBox::SetOuterGeometry(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
    image_ = QImage(std::max(width - 2 * kBorder, 1), std::max(height - 2 * kBorder, 1),
                    QImage::Format_RGB32);
    image_.fill(ToRgb(back_));
    rowHighest_.resize(static_cast<std::size_t>(image_.width()));
    EndRow();
    backdrop_ = QImage(image_.size(), image_.format());
    ForgetBackdrop();
    update();
}

void PictureBox::SetBackColour(Colour colour) {
    back_ = colour;
    ForgetBackdrop();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(ToRgb(colour)));
    setPalette(pal);
}

void PictureBox::SetScale(float left, float top, float width, float height) {
    scaleLeft_ = left;
    scaleTop_ = top;
    scaleWidth_ = width;
    scaleHeight_ = height;
    ForgetBackdrop();
}

// The scale's two edges map to the centres of the first and the last pixel,
// and a coordinate goes to the nearest pixel centre (ties to even, like every
// conversion to an integer in the program). So everything from left to
// left + ScaleWidth, both edges included, is drawn, and so is whatever lies
// less than half a pixel beyond an edge:
// - the plot's grid reaches from y = 273 (0 dB, 0.374 units above the bottom
//   edge, which truncation would keep but rounding on 269 cells would push
//   out) to the 100 dB line, whose y = 273 - 100 x 2.73 comes out as -2e-6
//   in single precision (which truncation would push out);
// - the last bin, at x = ScaleWidth, is drawn like the first.
// Two coordinates at the same distance from an edge land the same distance
// from the image's edge pixels, so a picture is not shifted towards a side.
//
// With rows as bands, y instead spans the whole height of the image, edge to
// edge, and goes to the pixel row it falls in. The waterfall needs this: its
// 168 rows on 164 pixel rows would, mapped by centres, leave the last pixel
// row to the half row below row 167, which is never drawn. As bands, each
// row lands on the top pixel of its band, and every pixel row gets one.
// Multiplying before dividing keeps whole rows exact: row 42 is at pixel
// 41, not at 40.99999.
QPoint PictureBox::ToPixel(float x, float y) const {
    const double px =
        (static_cast<double>(x) - scaleLeft_) * PixelsPerUnit(image_.width(), scaleWidth_);
    const double fromTop = static_cast<double>(y) - scaleTop_;
    if (rowBands_) {
        return {ToPixelIndex(px), ToBandIndex(fromTop * image_.height() / scaleHeight_)};
    }
    return {ToPixelIndex(px), ToPixelIndex(fromTop * PixelsPerUnit(image_.height(), scaleHeight_))};
}

float PictureBox::UserX(int pixelX) const {
    return static_cast<float>(scaleLeft_ + pixelX / PixelsPerUnit(image_.width(), scaleWidth_));
}

float PictureBox::UserY(int pixelY) const {
    if (rowBands_) {
        return static_cast<float>(scaleTop_ + (pixelY + 0.5) * scaleHeight_ / image_.height());
    }
    return static_cast<float>(scaleTop_ + pixelY / PixelsPerUnit(image_.height(), scaleHeight_));
}

Colour PictureBox::PixelAt(int x, int y) const {
    const QRgb rgb = image_.pixel(x, y);
    return MakeColour(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

void PictureBox::Cls() {
    image_.fill(ToRgb(back_));
    EndRow();
    MarkDirty(image_.rect());
}

PictureBox::Pixels PictureBox::Writable() {
    // One detach per primitive, not per pixel: a caller may hold a copy of
    // the image, which must not change under it.
    return {reinterpret_cast<QRgb*>(image_.bits()), image_.bytesPerLine() / 4, image_.width(),
            image_.height()};
}

void PictureBox::PSet(float x, float y, Colour colour) {
    const QPoint p = ToPixel(x, y);
    if (image_.rect().contains(p)) {
        Writable().Plot(p.x(), p.y(), ToRgb(colour));
        MarkDirty(QRect(p, p));
    }
}

void PictureBox::PSetHighest(float x, float y, float value, Colour colour) {
    const QPoint p = ToPixel(x, y);
    if (!image_.rect().contains(p)) {
        return;
    }
    float& highest = rowHighest_[static_cast<std::size_t>(p.x())];
    if (value <= highest) {
        return; // (a value that is not a number is drawn, as by PSet)
    }
    highest = value;
    Writable().Plot(p.x(), p.y(), ToRgb(colour));
    MarkDirty(QRect(p, p));
}

void PictureBox::EndRow() {
    std::fill(rowHighest_.begin(), rowHighest_.end(), -std::numeric_limits<float>::infinity());
}

void PictureBox::Line(float x1, float y1, float x2, float y2, Colour colour) {
    const QPoint a = ToPixel(x1, y1);
    const QPoint b = ToPixel(x2, y2);
    const QRect changed = Spanned(a, b) & image_.rect();
    if (changed.isEmpty()) {
        return;
    }
    Writable().RasterLine(a, b, ToRgb(colour));
    MarkDirty(changed);
}

void PictureBox::LineBox(float x1, float y1, float x2, float y2, Colour colour) {
    const QRect box = Spanned(ToPixel(x1, y1), ToPixel(x2, y2));
    const QRect changed = box & image_.rect();
    if (changed.isEmpty()) {
        return;
    }
    const QRgb rgb = ToRgb(colour);
    Pixels px = Writable();
    px.SpanH(box.top(), box.left(), box.right(), rgb);
    px.SpanH(box.bottom(), box.left(), box.right(), rgb);
    px.SpanV(box.left(), box.top(), box.bottom(), rgb);
    px.SpanV(box.right(), box.top(), box.bottom(), rgb);
    MarkDirty(changed);
}

// Each pixel of a line is fixed by the whole segment: one pixel per step
// along the longer axis, the other coordinate the exact line's rounded to
// the nearest pixel. Clipping then only chooses which of those pixels to
// write, so the part of a segment inside the image looks the same however
// far its ends reach outside (the plot's first segment starts at x = -1).
void PictureBox::Pixels::RasterLine(QPoint a, QPoint b, QRgb rgb) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    if (dy == 0) {
        SpanH(a.y(), std::min(a.x(), b.x()), std::max(a.x(), b.x()), rgb);
    } else if (dx == 0) {
        SpanV(a.x(), std::min(a.y(), b.y()), std::max(a.y(), b.y()), rgb);
    } else if (std::abs(dx) >= std::abs(dy)) {
        const int from = std::max(std::min(a.x(), b.x()), 0);
        const int to = std::min(std::max(a.x(), b.x()), width - 1);
        for (int x = from; x <= to; ++x) {
            const int y = a.y() + RoundToInt((x - a.x()) * dy / dx);
            if (y >= 0 && y < height) {
                Plot(x, y, rgb);
            }
        }
    } else {
        const int from = std::max(std::min(a.y(), b.y()), 0);
        const int to = std::min(std::max(a.y(), b.y()), height - 1);
        for (int y = from; y <= to; ++y) {
            const int x = a.x() + RoundToInt((y - a.y()) * dx / dy);
            if (x >= 0 && x < width) {
                Plot(x, y, rgb);
            }
        }
    }
}

void PictureBox::Pixels::SpanH(int y, int x1, int x2, QRgb rgb) {
    if (y < 0 || y >= height) {
        return;
    }
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width - 1);
    QRgb* row = bits + static_cast<qsizetype>(y) * stride;
    for (int x = x1; x <= x2; ++x) {
        row[x] = rgb;
    }
}

void PictureBox::Pixels::SpanV(int x, int y1, int y2, QRgb rgb) {
    if (x < 0 || x >= width) {
        return;
    }
    y1 = std::max(y1, 0);
    y2 = std::min(y2, height - 1);
    for (int y = y1; y <= y2; ++y) {
        Plot(x, y, rgb);
    }
}

void PictureBox::KeepBackdrop(const BackdropKey& key) {
    std::memcpy(backdrop_.bits(), image_.constBits(),
                static_cast<std::size_t>(image_.sizeInBytes()));
    // The colour most rows are all of (the back colour, under a grid of
    // lines across), and the rows that differ from it.
    std::vector<std::optional<QRgb>> rowColour(static_cast<std::size_t>(backdrop_.height()));
    std::vector<std::pair<QRgb, int>> rowsOfColour;
    for (int y = 0; y < backdrop_.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(backdrop_.constScanLine(y));
        if (!std::all_of(row, row + backdrop_.width(),
                         [first = row[0]](QRgb rgb) { return rgb == first; })) {
            continue;
        }
        rowColour[static_cast<std::size_t>(y)] = row[0];
        auto counted = std::find_if(rowsOfColour.begin(), rowsOfColour.end(),
                                    [&](const auto& entry) { return entry.first == row[0]; });
        if (counted == rowsOfColour.end()) {
            rowsOfColour.emplace_back(row[0], 1);
        } else {
            ++counted->second;
        }
    }
    std::optional<QRgb> fill;
    if (!rowsOfColour.empty()) {
        fill = std::max_element(rowsOfColour.begin(), rowsOfColour.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
                   ->first;
    }
    backdropOtherRows_.clear();
    for (int y = 0; y < backdrop_.height(); ++y) {
        const auto& colour = rowColour[static_cast<std::size_t>(y)];
        if (!colour || colour != fill) {
            backdropOtherRows_.push_back({y, colour});
        }
    }
    // (An image with no row all of one colour: every row is copied.)
    backdropFill_ = fill.value_or(0);
    backdropKey_ = key;
    backdropKept_ = true;
    // What was drawn so far is the backdrop: still to be shown, never to
    // be restored.
    restored_ |= dirty_;
    dirty_ = QRect();
    drawn_ = QRect();
}

bool PictureBox::RestoreBackdrop(const BackdropKey& key) {
    // (A key that holds a value that is not a number never matches: the
    // caller then draws afresh, which is always right.)
    if (!backdropKept_ || key != backdropKey_) {
        return false;
    }
    EndRow();
    const QRect drawn = drawn_ | dirty_;
    if (drawn.isEmpty()) {
        return true;
    }
    // The whole rectangle is filled with the colour most rows have, as Cls
    // fills the image, and then the few other rows (the grid's lines) are
    // written over it: cheaper than copying, which reads as much again, and
    // never dearer than Cls with the grid drawn again. A pixel that was not
    // drawn over gets the value it already has.
    Pixels px = Writable();
    QRgb* const corner = px.bits + drawn.top() * px.stride + drawn.left();
    // (QImage's own fill is the fastest there is.)
    QImage(reinterpret_cast<uchar*>(corner), drawn.width(), drawn.height(),
           px.stride * static_cast<qsizetype>(sizeof(QRgb)), image_.format())
        .fill(backdropFill_);
    const auto* from = reinterpret_cast<const QRgb*>(backdrop_.constBits());
    const qsizetype fromStride = backdrop_.bytesPerLine() / 4;
    for (const BackdropRow& row : backdropOtherRows_) {
        if (row.y < drawn.top()) {
            continue;
        }
        if (row.y > drawn.bottom()) {
            break;
        }
        QRgb* to = px.bits + row.y * px.stride + drawn.left();
        if (row.colour) {
            std::fill_n(to, drawn.width(), *row.colour);
        } else {
            std::memcpy(to, from + row.y * fromStride + drawn.left(),
                        static_cast<std::size_t>(drawn.width()) * sizeof(QRgb));
        }
    }
    // The backdrop again: to be shown, and no longer drawn over.
    restored_ |= drawn;
    dirty_ = QRect();
    drawn_ = QRect();
    PostFlush();
    return true;
}

void PictureBox::MarkDirty(QRect pixels) {
    if (pixels.isEmpty()) {
        return;
    }
    dirty_ |= pixels;
    PostFlush();
}

void PictureBox::PostFlush() {
    if (!flushPosted_ && !callerShows_) {
        flushPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kFlushEvent));
    }
}

bool PictureBox::event(QEvent* e) {
    if (e->type() == kFlushEvent) {
        flushPosted_ = false;
        ShowChanges();
        return true;
    }
    return QWidget::event(e);
}

void PictureBox::ShowChanges() {
    // Every picture of the window hands over what it has changed, and the
    // window paints it all at once: what one pass drew reaches the screen in
    // one flush (one round trip to the display server) rather than one per
    // picture. The other pictures' flush events then find nothing to do.
    bool marked = false;
    for (PictureBox* box : window()->findChildren<PictureBox*>(Qt::FindDirectChildrenOnly)) {
        marked |= box->MarkChangesForPainting();
    }
    if (this == window()) {
        marked |= MarkChangesForPainting();
    }
    if (marked) {
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window(), &paintNow);
    }
}

void PictureBox::HoldChanges() {
    if (flushPosted_) {
        QCoreApplication::removePostedEvents(this, kFlushEvent);
        flushPosted_ = false;
    }
}

bool PictureBox::MarkChangesForPainting() {
    const QRect changed = dirty_ | restored_;
    if (changed.isEmpty()) {
        return false;
    }
    update(changed.translated(kBorder, kBorder));
    // What RestoreBackdrop must write back, gathered here rather than by
    // every primitive: a pass draws thousands of them.
    drawn_ |= dirty_;
    dirty_ = QRect();
    restored_ = QRect();
    return true;
}

void PictureBox::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    if (!inner.contains(e->rect())) {
        qDrawWinPanel(&painter, rect(), palette(), true, nullptr);
        if (hasFocus()) {
            DrawFocusOnBorder(painter, inner);
        }
    }
    const QRect target = e->rect() & inner;
    painter.drawImage(target, image_, target.translated(-kBorder, -kBorder));
}

// The style's own focus frame around the whole box, kept to the border: the
// picture inside is shown exactly as drawn, whatever has the focus. (Some
// styles fill their focus frame with a tint.) Changing the focus repaints
// the whole widget, border included.
void PictureBox::DrawFocusOnBorder(QPainter& painter, const QRect& inner) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect();
    focus.backgroundColor = palette().color(QPalette::Window);
    painter.save();
    painter.setClipRegion(QRegion(rect()) - inner);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    painter.restore();
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint() - QPoint(kBorder, kBorder);
    emit MouseDown(ButtonCode(e->button()), ShiftCode(e->modifiers()), UserX(p.x()), UserY(p.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint() - QPoint(kBorder, kBorder);
    emit MouseMove(ButtonCode(e->buttons()), ShiftCode(e->modifiers()), UserX(p.x()), UserY(p.y()));
}
