// A text box that repaints from kept pixels must leave on the screen what a
// plain text box painting itself leaves, in every look it can have.
#include "ui/kept_look_line_edit.h"

#include <QApplication>
#include <QBackingStore>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A window that paints a background of its own beneath its controls, as
// the analyser's window does.
struct Window : QWidget {
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 128, 128)); }
};

// One window with a box of each kind side by side, alike but for the kind.
struct Pair {
    explicit Pair(int boxWidth) {
        window.resize(140, 50);
        kept = new KeptLookLineEdit(&window);
        plain = new QLineEdit(&window);
        int left = 3;
        for (QLineEdit* box : {static_cast<QLineEdit*>(kept), plain}) {
            box->setGeometry(left, 5, boxWidth, 19);
            left += 70;
            box->setText("0");
            QFont font("DejaVu Sans");
            font.setPixelSize(13);
            font.setBold(true);
            box->setFont(font);
            box->setAlignment(Qt::AlignCenter);
            // Colours for the enabled box only: disabled, it looks
            // different.
            QPalette pal = box->palette();
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                pal.setColor(group, QPalette::Base, QColor(0, 100, 160));
                pal.setColor(group, QPalette::Text, QColor(255, 255, 255));
            }
            box->setPalette(pal);
        }
        // Neither box has the keyboard focus unless a step gives it.
        focusHolder = new QLineEdit(&window);
        focusHolder->setGeometry(3, 30, 40, 19);
        window.show();
        focusHolder->setFocus();
        QCoreApplication::processEvents();
    }
    void Both(const std::function<void(QLineEdit&)>& change) {
        change(*kept);
        change(*plain);
        QCoreApplication::processEvents();
    }
    // What the window system was given for a box, as it is on the screen.
    QImage Shown(const QLineEdit& box) {
        return window.screen()
            ->grabWindow(window.winId(), box.x(), box.y(), box.width(), box.height())
            .toImage();
    }
    // The same from a grab of the window, which renders it afresh.
    QImage Grabbed(const QLineEdit& box) { return window.grab().toImage().copy(box.geometry()); }
    Window window;
    KeptLookLineEdit* kept;
    QLineEdit* plain;
    QLineEdit* focusHolder;
};

// A box with room to spare for a digit, and one as narrow as the
// analyser's, which is too narrow for its text by the box's own measure, so
// that the box scrolls the text by where its cursor stands.
constexpr int kBoxWidths[] = {30, 17};

QIcon RedIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

struct Change {
    const char* what;
    std::function<void(QLineEdit&)> make;
};

// Through every change of look, each shown once painted and once more.
void RepaintsPixelForPixelAsAPlainTextBox(int boxWidth) {
    Pair pair(boxWidth);
    const auto* image = dynamic_cast<const QImage*>(pair.window.backingStore()->paintDevice());
    ASSERT_TRUE(image != nullptr && image->format() == QImage::Format_RGB32)
        << "the offscreen window's images are not the kind whose pixels are kept";
    const Change changes[] = {
        {"1", [](QLineEdit& b) { b.setText("1"); }},
        {"0", [](QLineEdit& b) { b.setText("0"); }},
        {"1 again", [](QLineEdit& b) { b.setText("1"); }},
        {"0 again", [](QLineEdit& b) { b.setText("0"); }},
        {"repainted unchanged", [](QLineEdit& b) { b.repaint(); }},
        {"a longer text", [](QLineEdit& b) { b.setText("10"); }},
        // Buttons inside the box narrow the room for its text.
        {"an action inside",
         [](QLineEdit& b) { b.addAction(RedIcon(), QLineEdit::TrailingPosition); }},
        {"no action",
         [](QLineEdit& b) {
             for (QAction* action : b.actions()) {
                 b.removeAction(action);
             }
         }},
        {"the clear button", [](QLineEdit& b) { b.setClearButtonEnabled(true); }},
        {"no clear button", [](QLineEdit& b) { b.setClearButtonEnabled(false); }},
        {"no text", [](QLineEdit& b) { b.setText(""); }},
        {"placeholder", [](QLineEdit& b) { b.setPlaceholderText("p"); }},
        {"selected", [](QLineEdit& b) { b.setText("01"), b.selectAll(); }},
        {"cursor moved", [](QLineEdit& b) { b.setCursorPosition(1); }},
        // A text longer than the box shows the part the cursor has been in.
        {"a long text", [](QLineEdit& b) { b.setText("0123456789"); }},
        {"its cursor at the start", [](QLineEdit& b) { b.setCursorPosition(0); }},
        {"its cursor at 2", [](QLineEdit& b) { b.setCursorPosition(2); }},
        {"its cursor at the end", [](QLineEdit& b) { b.setCursorPosition(10); }},
        {"its cursor at 2 again", [](QLineEdit& b) { b.setCursorPosition(2); }},
        {"a short text again", [](QLineEdit& b) { b.setText("1"); }},
        {"left aligned", [](QLineEdit& b) { b.setAlignment(Qt::AlignLeft); }},
        {"read-only", [](QLineEdit& b) { b.setReadOnly(true); }},
        {"disabled", [](QLineEdit& b) { b.setEnabled(false); }},
        {"enabled", [](QLineEdit& b) { b.setEnabled(true); }},
        {"another colour",
         [](QLineEdit& b) {
             QPalette pal = b.palette();
             pal.setColor(QPalette::Base, QColor(200, 10, 10));
             b.setPalette(pal);
         }},
        {"another font",
         [](QLineEdit& b) {
             QFont font = b.font();
             font.setPixelSize(11);
             b.setFont(font);
         }},
        {"without a frame", [](QLineEdit& b) { b.setFrame(false); }},
        // (Each box by its own offset: the two must not overlap.)
        {"moved", [](QLineEdit& b) { b.move(b.pos() + QPoint(2, 3)); }},
        {"resized", [](QLineEdit& b) { b.resize(40, 22); }},
        {"focused, typed into, left",
         [](QLineEdit& b) {
             b.setFocus();
             QTest::keyClicks(&b, "ab");
             b.clearFocus();
         }},
        {"an input mask", [](QLineEdit& b) { b.setInputMask("9;_"), b.setText("1"); }},
        {"the mask's blank", [](QLineEdit& b) { b.setText(""); }},
        {"no mask", [](QLineEdit& b) { b.setInputMask(""); }},
        {"a style sheet",
         [](QLineEdit& b) { b.setStyleSheet("QLineEdit { color: rgb(255, 200, 0); }"); }},
        {"its text changed", [](QLineEdit& b) { b.setText("0"); }},
        {"no style sheet", [](QLineEdit& b) { b.setStyleSheet(""); }},
        {"1 at last", [](QLineEdit& b) { b.setText("1"); }},
    };
    ASSERT_EQ(pair.Shown(*pair.kept), pair.Shown(*pair.plain)) << "as first shown";
    for (const Change& c : changes) {
        pair.Both(c.make);
        ASSERT_EQ(pair.Shown(*pair.kept), pair.Shown(*pair.plain)) << c.what;
        // A second time: the first paint of a look is the box's own, the
        // next ones are copies of what was kept.
        pair.Both([](QLineEdit& b) { b.update(); });
        ASSERT_EQ(pair.Shown(*pair.kept), pair.Shown(*pair.plain)) << c.what << ", repainted";
    }
}

} // namespace

TEST(KeptLookLineEdit, RepaintsPixelForPixelAsAPlainTextBox) {
    for (const int width : kBoxWidths) {
        SCOPED_TRACE(testing::Message() << "box width " << width);
        RepaintsPixelForPixelAsAPlainTextBox(width);
    }
}

// A text longer than the box is scrolled by each paint to show where the
// cursor stands, and where it was scrolled to steers the next paint: a
// look copied in place of a paint that would have scrolled would leave the
// box scrolled elsewhere than a plain box, and a later paint would differ.
TEST(KeptLookLineEdit, ScrollsALongTextAsAPlainTextBox) {
    Pair pair(kBoxWidths[0]);
    pair.Both([](QLineEdit& b) { b.setText("0123456789"); });
    for (const int cursor : {10, 0, 10, 0, 1}) {
        pair.Both([cursor](QLineEdit& b) { b.setCursorPosition(cursor); });
        ASSERT_EQ(pair.Shown(*pair.kept), pair.Shown(*pair.plain)) << "cursor at " << cursor;
    }
}

// A text dragged over the box shows where it would drop with a text
// cursor, focus or not. Each box is dragged over on its own: a drag leaves
// only the box it last entered.
TEST(KeptLookLineEdit, ShowsWhereATextDraggedOverItWouldDrop) {
    Pair pair(kBoxWidths[0]);
    // A box draws no text cursor before it has once had the focus.
    for (QLineEdit* box : {static_cast<QLineEdit*>(pair.kept), pair.plain, pair.focusHolder}) {
        box->setFocus();
        QCoreApplication::processEvents();
    }
    QMimeData text;
    text.setText("1");
    std::vector<QImage> shown[2];
    for (int i = 0; i < 2; ++i) {
        QLineEdit& box = i == 0 ? static_cast<QLineEdit&>(*pair.kept) : *pair.plain;
        for (int pass = 0; pass < 2; ++pass) { // painted, then copied if kept
            box.update();
            QCoreApplication::processEvents();
            shown[i].push_back(pair.Shown(box));
        }
        QDragEnterEvent enter(QPoint(box.width() - 2, box.height() / 2), Qt::CopyAction, &text,
                              Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &enter);
        for (int pass = 0; pass < 2; ++pass) {
            box.update();
            QCoreApplication::processEvents();
            shown[i].push_back(pair.Shown(box));
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&box, &leave);
        box.update();
        QCoreApplication::processEvents();
        shown[i].push_back(pair.Shown(box));
    }
    const char* steps[] = {"before", "before, again", "dragged over", "dragged over, again",
                           "left"};
    for (std::size_t step = 0; step < shown[0].size(); ++step) {
        EXPECT_EQ(shown[0][step], shown[1][step]) << steps[step];
    }
    // A drag the box does not take (no text in it) shows no cursor and
    // brings no leave: the box goes on copying its looks.
    QMimeData noText;
    noText.setData("application/octet-stream", "1");
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &noText, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pair.kept, &enter);
    const int fromKeptBefore = pair.kept->RepaintsFromKept();
    for (int pass = 0; pass < 2; ++pass) {
        pair.kept->update();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(pair.kept->RepaintsFromKept(), fromKeptBefore);
}

// As the run loop uses it: a new digit with every pass, painted at once,
// with no event handled between the painting and the next digit.
TEST(KeptLookLineEdit, AlternatingDigitsRepaintFromKeptPixels) {
    for (const int width : kBoxWidths) {
        SCOPED_TRACE(testing::Message() << "box width " << width);
        Pair pair(width);
        int fromKeptBefore = 0;
        for (int pass = 0; pass < 6; ++pass) {
            if (pass == 2) {
                fromKeptBefore = pair.kept->RepaintsFromKept();
            }
            for (QLineEdit* box : {static_cast<QLineEdit*>(pair.kept), pair.plain}) {
                box->setText(pass % 2 == 0 ? "1" : "0");
                box->repaint();
            }
            ASSERT_EQ(pair.Shown(*pair.kept), pair.Shown(*pair.plain)) << "pass " << pass;
        }
        // Both looks were kept in the first two passes; the last four copy them.
        EXPECT_EQ(pair.kept->RepaintsFromKept() - fromKeptBefore, 4);
    }
}

// Rendered into an image of its own (one with an alpha channel, as the
// window system's often are, one painted through a scale, and a grab), the
// box paints itself as any text box does, never from the pixels it kept.
TEST(KeptLookLineEdit, RendersAsAPlainTextBox) {
    Pair pair(kBoxWidths[0]);
    const auto rendered = [&pair](const QLineEdit& box) {
        QImage image(pair.window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        pair.window.render(&image);
        return image.copy(box.geometry());
    };
    // Through a painter that scales: the box's own painting, not copies.
    const auto scaled = [&pair](const QLineEdit& box) {
        QImage image(pair.window.size() * 2, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.scale(2, 2);
        pair.window.render(&painter);
        painter.end();
        return image.copy(QRect(box.pos() * 2, box.size() * 2));
    };
    // On its own, without the window beneath it.
    const auto alone = [](QLineEdit& box) {
        QImage image(box.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        box.render(&image);
        return image;
    };
    for (const char* text : {"0", "1", "0", "1"}) {
        pair.Both([text](QLineEdit& b) { b.setText(text); });
        for (int time = 1; time <= 2; ++time) { // after a look was kept on the screen
            ASSERT_EQ(rendered(*pair.kept), rendered(*pair.plain)) << text << ", time " << time;
            ASSERT_EQ(scaled(*pair.kept), scaled(*pair.plain)) << text << ", time " << time;
            ASSERT_EQ(alone(*pair.kept), alone(*pair.plain)) << text << ", time " << time;
            EXPECT_EQ(pair.Grabbed(*pair.kept), pair.Grabbed(*pair.plain)) << text;
            QCoreApplication::processEvents();
        }
    }
}
