// A single-line text box that keeps what it painted.
//
// The box that shows which capture buffer the device fills gets a new text
// with every block and is repainted with every frame, up to 60 times a
// second; drawing a text box through the style costs more than all the
// rest of a frame. This box keeps the pixels it painted, over what its
// window paints beneath it, for the last two looks it had (a look: its
// text and everything else its painting reads), and paints the same look
// again by copying them. While it may show a text cursor (it has the
// keyboard focus, a selection or a drag over it), has buttons inside it, is
// styled by a style sheet, or paints anywhere but into its window's backing
// store (a 32-bit image at one pixel per pixel, without scaling), it paints
// as any text box does.
#pragma once

#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QMargins>
#include <QString>

#include <array>

class QPainter;

class KeptLookLineEdit : public QLineEdit {
    Q_OBJECT

  public:
    explicit KeptLookLineEdit(QWidget* parent = nullptr);

    // How many repaints copied kept pixels rather than painting.
    int RepaintsFromKept() const { return repaintsFromKept_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    struct Look {
        QString text;
        QString displayText; // the text as shown: echo mode, input mask
        QString inputMask;
        QSize size;
        qint64 palette = 0;
        QFont font;
        int logicalDpi = 0; // the font's size in pixels follows it
        const QStyle* style = nullptr;
        int state = 0; // enabled, active window, mouse over, read-only, frame
        int alignment = 0;
        int cursor = 0;
        int echoMode = 0;
        QString placeholder;
        QMargins margins;
        int direction = 0;
        // Where the cursor stands on the box. Of a text wider than the box
        // only a stretch shows, and which depends on where earlier paints
        // scrolled it.
        QRect cursorPlace;
        QPoint place;       // where the window's painting beneath it is taken from
        qint64 beneath = 0; // the window's palette
        QImage::Format format = QImage::Format_Invalid; // of the image painted on
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook(QImage::Format format) const;
    const QImage* KeepableTarget(const QPainter& painter) const;
    void KeepPainted(const Look& look, const QImage& target, QRect where);
    const QImage* Find(const Look& look) const;

    struct KeptImage {
        Look look;
        QImage pixels;
    };
    std::array<KeptImage, 2> kept_;
    std::size_t nextSlot_ = 0;
    int repaintsFromKept_ = 0;
    bool dragOver_ = false; // a drag shows where its text would drop
};
