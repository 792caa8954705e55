#include "display/picture_box.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Posted once per burst of drawing, so a frame of thousands of primitives
// costs one repaint request for the rectangle that changed.
const QEvent::Type kFlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Far enough outside any image to be clipped, small enough to stay exact.
constexpr double kPixelLimit = 1 << 24;

int ToPixelIndex(double position) {
    return static_cast<int>(std::floor(std::clamp(position, -kPixelLimit, kPixelLimit)));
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

// Liang-Barsky: clips the segment to [0, w-1] x [0, h-1]; false when nothing
// of it is inside.
bool ClipToImage(double& x0, double& y0, double& x1, double& y1, int w, int h) {
    double t0 = 0;
    double t1 = 1;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, (w - 1) - x0, y0, (h - 1) - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    const double ax = x0 + t0 * dx;
    const double ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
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
    update();
}

void PictureBox::SetBackColour(Colour colour) {
    back_ = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(ToRgb(colour)));
    setPalette(pal);
}

void PictureBox::SetScale(float left, float top, float width, float height) {
    scaleLeft_ = left;
    scaleTop_ = top;
    scaleWidth_ = width;
    scaleHeight_ = height;
}

// A user coordinate maps to the pixel whose cell contains it: the inner area
// is divided into equal cells, left edge at ScaleLeft, right edge at
// ScaleLeft + ScaleWidth, and the coordinate falls in cell floor(offset).
// Truncating (rather than rounding) keeps every coordinate strictly inside
// the scale range on the image: the plot's 0 dB grid line at y = 273 of
// 273.374 lands on the last row instead of one row below the edge, and the
// right edge itself (x = ScaleWidth) is just outside, like the bottom edge.
QPoint PictureBox::ToPixel(float x, float y) const {
    const double px = (static_cast<double>(x) - scaleLeft_) * image_.width() / scaleWidth_;
    const double py = (static_cast<double>(y) - scaleTop_) * image_.height() / scaleHeight_;
    return {ToPixelIndex(px), ToPixelIndex(py)};
}

float PictureBox::UserX(int pixelX) const {
    return static_cast<float>(scaleLeft_ +
                              static_cast<double>(pixelX) * scaleWidth_ / image_.width());
}

float PictureBox::UserY(int pixelY) const {
    return static_cast<float>(scaleTop_ +
                              static_cast<double>(pixelY) * scaleHeight_ / image_.height());
}

Colour PictureBox::PixelAt(int x, int y) const {
    const QRgb rgb = image_.pixel(x, y);
    return MakeColour(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

void PictureBox::Cls() {
    image_.fill(ToRgb(back_));
    MarkDirty(image_.rect());
}

void PictureBox::PSet(float x, float y, Colour colour) {
    const QPoint p = ToPixel(x, y);
    if (image_.rect().contains(p)) {
        Plot(p.x(), p.y(), ToRgb(colour));
        MarkDirty(QRect(p, p));
    }
}

void PictureBox::Line(float x1, float y1, float x2, float y2, Colour colour) {
    QPoint a = ToPixel(x1, y1);
    QPoint b = ToPixel(x2, y2);
    const QRect bounds = image_.rect();
    if (!bounds.contains(a) || !bounds.contains(b)) {
        double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
        if (!ClipToImage(ax, ay, bx, by, image_.width(), image_.height())) {
            return;
        }
        a = QPoint(static_cast<int>(std::lround(ax)), static_cast<int>(std::lround(ay)));
        b = QPoint(static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by)));
    }
    RasterLine(a, b, ToRgb(colour));
    MarkDirty(QRect(a, b).normalized());
}

void PictureBox::LineBox(float x1, float y1, float x2, float y2, Colour colour) {
    const QRect box = QRect(ToPixel(x1, y1), ToPixel(x2, y2)).normalized();
    const QRgb rgb = ToRgb(colour);
    SpanH(box.top(), box.left(), box.right(), rgb);
    SpanH(box.bottom(), box.left(), box.right(), rgb);
    SpanV(box.left(), box.top(), box.bottom(), rgb);
    SpanV(box.right(), box.top(), box.bottom(), rgb);
    MarkDirty(box & image_.rect());
}

void PictureBox::Plot(int x, int y, QRgb rgb) {
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = rgb;
}

// Bresenham over both end pixels; both ends lie inside the image.
void PictureBox::RasterLine(QPoint a, QPoint b, QRgb rgb) {
    int x = a.x();
    int y = a.y();
    const int dx = std::abs(b.x() - x);
    const int dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1;
    const int sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Plot(x, y, rgb);
        if (x == b.x() && y == b.y()) {
            return;
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void PictureBox::SpanH(int y, int x1, int x2, QRgb rgb) {
    if (y < 0 || y >= image_.height()) {
        return;
    }
    x1 = std::max(x1, 0);
    x2 = std::min(x2, image_.width() - 1);
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    for (int x = x1; x <= x2; ++x) {
        row[x] = rgb;
    }
}

void PictureBox::SpanV(int x, int y1, int y2, QRgb rgb) {
    if (x < 0 || x >= image_.width()) {
        return;
    }
    y1 = std::max(y1, 0);
    y2 = std::min(y2, image_.height() - 1);
    for (int y = y1; y <= y2; ++y) {
        Plot(x, y, rgb);
    }
}

void PictureBox::MarkDirty(QRect pixels) {
    if (pixels.isEmpty()) {
        return;
    }
    dirty_ |= pixels;
    if (!flushPosted_) {
        flushPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kFlushEvent));
    }
}

bool PictureBox::event(QEvent* e) {
    if (e->type() == kFlushEvent) {
        flushPosted_ = false;
        update(dirty_.translated(kBorder, kBorder));
        dirty_ = QRect();
        return true;
    }
    return QWidget::event(e);
}

void PictureBox::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    if (!inner.contains(e->rect())) {
        qDrawWinPanel(&painter, rect(), palette(), true, nullptr);
    }
    const QRect target = e->rect() & inner;
    painter.drawImage(target, image_, target.translated(-kBorder, -kBorder));
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint() - QPoint(kBorder, kBorder);
    emit MouseDown(ButtonCode(e->button()), ShiftCode(e->modifiers()), UserX(p.x()), UserY(p.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint() - QPoint(kBorder, kBorder);
    emit MouseMove(ButtonCode(e->buttons()), ShiftCode(e->modifiers()), UserX(p.x()), UserY(p.y()));
}
