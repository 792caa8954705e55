// A drawing surface with a user coordinate system and a persistent image.
//
// What is drawn goes straight into a backing image of the inner area (the
// widget less a sunken border of 2 pixels a side) and stays there until
// something overwrites it; painting the widget only copies the image, so the
// picture survives being covered and uncovered. The box takes the keyboard
// focus as its window gives it, and shows it on its border in the style's
// way, never over the picture.
#pragma once

#include "display/colour.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class PictureBox : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kBorder = 2;

    explicit PictureBox(QWidget* parent = nullptr);

    // Outer size in the window's pixels; the inner area is 4 pixels smaller
    // each way. Resizing clears the image to the background colour.
    void SetOuterGeometry(int left, int top, int width, int height);

    void SetBackColour(Colour colour);
    Colour BackColour() const { return back_; }

    // The user coordinate system: x runs from ScaleLeft over ScaleWidth units
    // to the right edge of the inner area, y from ScaleTop over ScaleHeight
    // units to its bottom edge (a negative ScaleHeight makes y grow upward).
    // Setting the width or height leaves left and top where they are.
    void SetScale(float left, float top, float width, float height);
    void SetScaleWidth(float width) {
        scaleWidth_ = width;
        ForgetBackdrop();
    }
    void SetScaleHeight(float height) {
        scaleHeight_ = height;
        ForgetBackdrop();
    }
    float ScaleLeft() const { return scaleLeft_; }
    float ScaleTop() const { return scaleTop_; }
    float ScaleWidth() const { return scaleWidth_; }
    float ScaleHeight() const { return scaleHeight_; }

    // Rows as bands: the scale's height is cut into equal bands that tile
    // the inner area from its top edge to its bottom edge, and y goes to the
    // pixel row that holds it, so a whole-unit row lands on the top pixel of
    // its band. Without it (the default) y maps like x, the edges to the
    // centres of the edge pixels (see ToPixel).
    void SetRowBands(bool bands) {
        rowBands_ = bands;
        ForgetBackdrop();
    }

    // Outer height in the window's pixels.
    int Height() const { return height(); }

    void Cls();
    void Line(float x1, float y1, float x2, float y2, Colour colour);
    void LineBox(float x1, float y1, float x2, float y2, Colour colour); // outline only
    void PSet(float x, float y, Colour colour);

    // A point of a row whose points may share pixels: drawn only when its
    // value is higher than that of every point drawn on the same pixel
    // column since the row began, so a shared pixel shows the highest point
    // whichever comes last. A row begins with EndRow (or Cls, or a new
    // geometry); all its points have the same y.
    void PSetHighest(float x, float y, float value, Colour colour);
    void EndRow();

    // A picture that begins every frame with the same drawing (the plot's
    // grid) can keep that beginning as its backdrop. KeepBackdrop, called
    // right after Cls and that drawing, saves the image under the values
    // the drawing depended on. RestoreBackdrop with the same values then
    // does what Cls and the same drawing would do, pixel for pixel, but
    // writes back only the rectangle drawn over since; it returns false,
    // and does nothing, when the values differ or the surface's size,
    // colour or scale has changed since, so that the caller draws afresh.
    using BackdropKey = std::array<float, 3>;
    void KeepBackdrop(const BackdropKey& key);
    bool RestoreBackdrop(const BackdropKey& key);

    // The inner-area pixel nearest to a user coordinate (may lie outside the
    // image): the scale's edges map to the centres of the edge pixels, so
    // both edges are drawn. And the user coordinate of a pixel's centre.
    QPoint ToPixel(float x, float y) const;
    float UserX(int pixelX) const;
    float UserY(int pixelY) const;

    // What is drawn reaches the screen when the window's events are next
    // pumped. ShowChanges paints it at once, with whatever the window's
    // other pictures have drawn; HoldChanges keeps it back until the next
    // drawing (or ShowChanges) shows it together with that.
    void ShowChanges();
    void HoldChanges();
    // While set, drawing posts no flush of its own: the caller promises to
    // show or hold what it draws (the run loop does, every pass), which
    // spares a posted event and an event-loop round per picture and pass.
    void SetCallerShows(bool callerShows) { callerShows_ = callerShows; }

    const QImage& Image() const { return image_; }
    Colour PixelAt(int x, int y) const; // inner-area pixel, as a Colour

  signals:
    // Button: 1 left, 2 right, 4 middle (buttons held, for moves). Shift:
    // 1 shift, 2 control, 4 alt. Position in user units.
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

  private:
    void DrawFocusOnBorder(QPainter& painter, const QRect& inner);

    // Direct access to the image's pixels for one primitive; every write is
    // clipped to the image.
    struct Pixels {
        QRgb* bits;
        qsizetype stride; // in pixels
        int width;
        int height;
        void Plot(int x, int y, QRgb rgb) { bits[static_cast<qsizetype>(y) * stride + x] = rgb; }
        void RasterLine(QPoint a, QPoint b, QRgb rgb);
        void SpanH(int y, int x1, int x2, QRgb rgb);
        void SpanV(int x, int y1, int y2, QRgb rgb);
    };
    Pixels Writable();
    // Every primitive reports here what it changed, clipped to the image.
    void MarkDirty(QRect pixels);
    void PostFlush();
    void ForgetBackdrop() { backdropKept_ = false; }
    // Hands what changed since the last flush to the window's painting;
    // false when nothing did.
    bool MarkChangesForPainting();

    QImage image_;
    Colour back_ = 0;
    float scaleLeft_ = 0;
    float scaleTop_ = 0;
    float scaleWidth_ = 1;
    float scaleHeight_ = 1;
    bool rowBands_ = false;
    // Per pixel column, the highest value PSetHighest drew there in the
    // current row; sized with the image, so drawing never allocates.
    std::vector<float> rowHighest_;
    QRect dirty_; // changed since the last repaint request, in image pixels
    // The backdrop. What was drawn over since it was kept or last restored
    // is drawn_ and dirty_ together.
    QImage backdrop_;
    struct BackdropRow {
        int y;
        std::optional<QRgb> colour; // when the row is all of one colour
    };
    QRgb backdropFill_ = 0;                      // the colour most rows are all of
    std::vector<BackdropRow> backdropOtherRows_; // the other rows, top to bottom
    BackdropKey backdropKey_{};
    bool backdropKept_ = false;
    QRect drawn_;    // drawn since, and already handed to painting
    QRect restored_; // written back, not yet handed to painting
    bool flushPosted_ = false;
    bool callerShows_ = false;
};
