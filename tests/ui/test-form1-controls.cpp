// Every control of the window against its design: kind, place, caption,
// font, colours, contents and start state; the client area; focus order.
#include "tests/ui/form_fixture.h"
#include "ui/kept_look_line_edit.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>
#include <optional>
#include <vector>

namespace {

enum class Kind { ScrollBar, Picture, TextBox, Button, CheckBox, List, Combo, Label };

const QColor kTeal(0, 128, 128);

QColor System(QPalette::ColorRole role) {
    return QApplication::palette().color(role);
}

struct Scale {
    float left, top, width, height;
};

struct Range {
    int minimum, maximum, position;
};

struct Design {
    const char* name;
    QWidget* (*control)(Form1&);
    Kind kind;
    QRect place;
    QString caption;
    int fontPixels = 11; // 0: the control shows no text
    bool bold = false;
    Qt::Alignment align = {};
    std::optional<QColor> back{}; // drawn at `sample`
    QPoint sample{};              // in the control's coordinates
    std::optional<QColor> text{}; // the colour of its caption
    QStringList items{};          // lists: every entry, in order
    std::optional<Range> range{}; // scroll bars
    std::optional<Scale> scale{}; // pictures
};

#define CONTROL(member) .name = #member, .control = [](Form1& f) -> QWidget* { return f.member; }

std::vector<Design> Designs() {
    const QColor highlightText = System(QPalette::HighlightedText);
    const QColor buttonFace = System(QPalette::Button);
    return {
        {CONTROL(WFThresh), .kind = Kind::ScrollBar, .place = {568, 328, 81, 17}, .caption = "",
         .fontPixels = 0, .range = Range{1, 20, 10}},
        {CONTROL(WFGain), .kind = Kind::ScrollBar, .place = {568, 288, 81, 17}, .caption = "",
         .fontPixels = 0, .range = Range{1, 20, 1}},
        {CONTROL(ShowPal), .kind = Kind::Picture, .place = {8, 320, 17, 169}, .caption = "",
         .fontPixels = 0, .back = buttonFace, .sample = {8, 80},
         .scale = Scale{0, 255, 6.538f, -255}},
        {CONTROL(ShowPa), .kind = Kind::TextBox, .place = {0, 0, 17, 19}, .caption = "0",
         .fontPixels = 13, .bold = true, .align = Qt::AlignHCenter, .back = kTeal,
         .sample = {2, 16}, .text = System(QPalette::Base)},
        {CONTROL(WFCo), .kind = Kind::Button, .place = {576, 400, 49, 41},
         .caption = "Change Pallette"},
        {CONTROL(ClrWf), .kind = Kind::Button, .place = {576, 448, 49, 41},
         .caption = "Clear W'Fall"},
        {CONTROL(SubtrAv), .kind = Kind::CheckBox, .place = {600, 496, 17, 17}, .caption = "",
         .back = kTeal, .sample = {0, 0}},
        {CONTROL(DoFFT), .kind = Kind::CheckBox, .place = {448, 496, 17, 17}, .caption = "Check1",
         .back = kTeal, .sample = {16, 16}},
        {CONTROL(Wfall), .kind = Kind::Picture, .place = {32, 320, 513, 168}, .caption = "",
         .fontPixels = 0, .back = System(QPalette::WindowText), .sample = {100, 100},
         .scale = Scale{0, 0, 4096, 61.194f}},
        {CONTROL(Pause), .kind = Kind::Button, .place = {576, 352, 49, 38}, .caption = "Pause",
         .fontPixels = 13},
        {CONTROL(FFTSize), .kind = Kind::List, .place = {576, 120, 49, 147}, .caption = "",
         .items = {"64", "128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768",
                   "65536"}},
        {CONTROL(WindType), .kind = Kind::List, .place = {568, 48, 65, 56}, .caption = "",
         .items = {"None", "Hamming", "Hanning", "BlackHarris"}},
        {CONTROL(DeviceBox), .kind = Kind::Combo, .place = {424, 528, 249, 24}, .caption = " ",
         .fontPixels = 13, .back = QColor(255, 255, 192), .sample = {200, 12}},
        {CONTROL(Display), .kind = Kind::Picture, .place = {32, 8, 512, 273}, .caption = "",
         .fontPixels = 0, .back = QColor(192, 255, 255), .sample = {250, 130},
         .scale = Scale{0, 0, 4096, 273.374f}},
        {CONTROL(Start), .kind = Kind::Button, .place = {248, 520, 169, 30}, .caption = "Start",
         .fontPixels = 13},
        {CONTROL(Label5), .kind = Kind::Label, .place = {568, 312, 73, 17},
         .caption = "WF Threshold", .fontPixels = 11, .bold = false, .align = Qt::AlignRight,
         .back = kTeal, .sample = {0, 16}, .text = highlightText},
        {CONTROL(Label4), .kind = Kind::Label, .place = {568, 272, 81, 17}, .caption = "WF Gain",
         .fontPixels = 11, .bold = false, .align = Qt::AlignHCenter, .back = kTeal,
         .sample = {0, 16}, .text = highlightText},
        {CONTROL(CsrLoc), .kind = Kind::Label, .place = {8, 536, 161, 17}, .caption = "",
         .fontPixels = 11, .bold = false, .align = Qt::AlignLeft, .back = QColor(0, 192, 192),
         .sample = {80, 8}, .text = highlightText},
        {CONTROL(Label3), .kind = Kind::Label, .place = {528, 488, 65, 25},
         .caption = "Subtract Average (DC)", .fontPixels = 11, .bold = false,
         .align = Qt::AlignLeft, .back = kTeal, .sample = {64, 24}, .text = buttonFace},
        {CONTROL(Label2), .kind = Kind::Label, .place = {392, 496, 49, 17}, .caption = "FFT Data",
         .fontPixels = 11, .bold = false, .align = Qt::AlignLeft, .back = kTeal, .sample = {48, 16},
         .text = buttonFace},
        {CONTROL(F), .kind = Kind::Label, .place = {568, 104, 65, 17}, .caption = "FFT Size",
         .fontPixels = 11, .bold = true, .align = Qt::AlignHCenter, .back = kTeal,
         .sample = {0, 16}, .text = highlightText},
        {CONTROL(Label1), .kind = Kind::Label, .place = {560, 16, 73, 33}, .caption = "Window Type",
         .fontPixels = 11, .bold = true, .align = Qt::AlignHCenter, .back = kTeal,
         .sample = {0, 32}, .text = highlightText},
    };
}

#undef CONTROL

bool IsKind(QWidget* w, Kind kind) {
    switch (kind) {
    case Kind::ScrollBar:
        return qobject_cast<QScrollBar*>(w) != nullptr;
    case Kind::Picture:
        return qobject_cast<PictureBox*>(w) != nullptr;
    case Kind::TextBox:
        return qobject_cast<QLineEdit*>(w) != nullptr;
    case Kind::Button:
        return qobject_cast<QPushButton*>(w) != nullptr;
    case Kind::CheckBox:
        return qobject_cast<QCheckBox*>(w) != nullptr;
    case Kind::List:
        return qobject_cast<QListWidget*>(w) != nullptr;
    case Kind::Combo:
        return qobject_cast<QComboBox*>(w) != nullptr;
    case Kind::Label:
        return qobject_cast<QLabel*>(w) != nullptr;
    }
    return false;
}

QString CaptionOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        return combo->currentText();
    }
    return {};
}

Qt::Alignment HorizontalAlignmentOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->alignment() & Qt::AlignHorizontal_Mask;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->alignment() & Qt::AlignHorizontal_Mask;
    }
    return {};
}

void ExpectStartState(QWidget* w, const Design& d) {
    if (auto* bar = qobject_cast<QScrollBar*>(w)) {
        ASSERT_TRUE(d.range.has_value());
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(bar->minimum(), d.range->minimum);
        EXPECT_EQ(bar->maximum(), d.range->maximum);
        EXPECT_EQ(bar->value(), d.range->position);
        EXPECT_EQ(bar->singleStep(), 1);
        EXPECT_EQ(bar->pageStep(), 1);
        EXPECT_FALSE(bar->hasTracking());
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        QStringList items{};
        for (int row = 0; row < list->count(); ++row) {
            items << list->item(row)->text();
            EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(row))))
                << "item " << row << " is out of sight";
        }
        EXPECT_EQ(items, d.items);
        EXPECT_EQ(list->currentRow(), -1);
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_FALSE(list->isSortingEnabled());
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        EXPECT_FALSE(box->isChecked());
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        EXPECT_TRUE(combo->isEditable());
        EXPECT_EQ(combo->count(), 0);
    }
    if (auto* picture = qobject_cast<PictureBox*>(w)) {
        ASSERT_TRUE(d.scale.has_value());
        EXPECT_EQ(picture->ScaleLeft(), d.scale->left);
        EXPECT_EQ(picture->ScaleTop(), d.scale->top);
        EXPECT_EQ(picture->ScaleWidth(), d.scale->width);
        EXPECT_EQ(picture->ScaleHeight(), d.scale->height);
        EXPECT_EQ(picture->Image().size(), d.place.size() - QSize(4, 4));
    }
}

} // namespace

TEST_F(FormTest, EveryControlMatchesItsDesign) {
    form.show();
    const QImage shot = form.grab().toImage();
    const std::vector<Design> designs = Designs();
    ASSERT_EQ(designs.size(), 22u);
    for (const Design& d : designs) {
        SCOPED_TRACE(d.name);
        QWidget* w = d.control(form);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), &form);
        EXPECT_TRUE(IsKind(w, d.kind));
        EXPECT_EQ(w->geometry(), d.place);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isEnabled());
        EXPECT_EQ(CaptionOf(w), d.caption);
        if (d.fontPixels != 0) {
            EXPECT_EQ(QFontInfo(w->font()).family(), "Liberation Sans");
            EXPECT_EQ(QFontInfo(w->font()).pixelSize(), d.fontPixels);
            EXPECT_EQ(w->font().bold(), d.bold);
        }
        if (d.align) {
            EXPECT_EQ(HorizontalAlignmentOf(w), d.align);
        }
        if (d.back) {
            EXPECT_EQ(shot.pixelColor(d.place.topLeft() + d.sample), *d.back) << "background";
        } else {
            EXPECT_EQ(w->palette(), QApplication::palette(w)) << "system colours expected";
        }
        if (d.text) {
            EXPECT_EQ(w->palette().color(w->foregroundRole()), *d.text) << "text colour";
        }
        ExpectStartState(w, d);
    }
}

TEST_F(FormTest, WindowHasItsCaptionIconAndFixedClientArea) {
    EXPECT_EQ(form.windowTitle(), "Testing Soundcard FFT etc");
    EXPECT_EQ(form.size(), QSize(673, 558));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window keeps its size";
    const QIcon icon = form.windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        const QImage image = icon.pixmap(size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(image.pixelColor(size / 2, size / 2).alpha(), 255) << "opaque in the middle";
    }
}

TEST_F(FormTest, ControlsLieInsideTheClientAreaAndDeviceBoxMeetsItsRightEdge) {
    const QList<QWidget*> controls = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(controls.size(), 22);
    for (QWidget* w : controls) {
        EXPECT_TRUE(form.rect().contains(w->geometry())) << w->metaObject()->className();
    }
    EXPECT_EQ(form.DeviceBox->geometry().right() + 1, form.width());
}

TEST_F(FormTest, TabVisitsTheControlsInDesignOrderStartingAtStart) {
    const std::vector<QWidget*> order = {
        form.Start, form.Display, form.DeviceBox, form.WindType, form.FFTSize,
        form.Pause, form.Wfall,   form.DoFFT,     form.SubtrAv,  form.ClrWf,
        form.WFCo,  form.ShowPa,  form.ShowPal,   form.WFGain,   form.WFThresh,
        form.Start, // and round again
    };
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The control that holds the focus, also when the focus sits in one of
    // its parts (the combo box's text field).
    auto focused = [&]() -> QWidget* {
        QWidget* w = QApplication::focusWidget();
        while (w != nullptr && w->parentWidget() != &form) {
            w = w->parentWidget();
        }
        return w;
    };
    ASSERT_EQ(focused(), form.Start) << "Start has the focus when the window opens";
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QWidget* now = focused();
        EXPECT_EQ(now, order[i]) << "step " << i << ": "
                                 << (now ? now->metaObject()->className() : "nothing");
    }
}

// Every stop of the Tab chain shows where the keyboard is: it paints
// differently while it has the focus, and as before once the focus has moved
// on. The pictures show the focus on their border only: what they have drawn
// stays as it was.
TEST_F(FormTest, EveryTabStopShowsTheFocusWhileItHasIt) {
    const std::vector<QWidget*> order = {
        form.Start, form.Display, form.DeviceBox, form.WindType, form.FFTSize,
        form.Pause, form.Wfall,   form.DoFFT,     form.SubtrAv,  form.ClrWf,
        form.WFCo,  form.ShowPa,  form.ShowPal,   form.WFGain,   form.WFThresh,
    };
    // As the window opens: the lists' choices made, so that the focus does
    // not make one.
    form.Form1_Load();
    // Something drawn in each picture, which the focus must leave alone.
    for (PictureBox* box : {form.Display, form.Wfall, form.ShowPal}) {
        box->SetScale(0, 0, 10, 10);
        box->Line(0, 0, 10, 10, 0x0000FF);
        box->LineBox(0, 0, 10, 10, 0x00FF00);
    }
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Before the keyboard has moved the focus (Start has it).
    std::vector<QImage> before(order.size());
    for (std::size_t i = 1; i < order.size(); ++i) {
        before[i] = order[i]->grab().toImage();
    }
    // The focus goes round once by Tab, as a keyboard user moves it.
    std::vector<QImage> focused(order.size()), unfocused(order.size());
    std::vector<QImage> drawnWhileFocused(order.size());
    for (std::size_t i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* const now = order[i % order.size()];
        QWidget* const left = order[i - 1];
        ASSERT_TRUE(now->hasFocus() || now->isAncestorOf(QApplication::focusWidget())) << i;
        focused[i % order.size()] = now->grab().toImage();
        unfocused[i - 1] = left->grab().toImage();
        if (auto* box = qobject_cast<PictureBox*>(now)) {
            drawnWhileFocused[i % order.size()] = box->Image().copy();
        }
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    unfocused[0] = form.Start->grab().toImage();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const char* name = order[i]->metaObject()->className();
        EXPECT_NE(focused[i], unfocused[i]) << "stop " << i << " (" << name << ") shows no focus";
        if (i > 0) {
            EXPECT_EQ(unfocused[i], before[i])
                << "stop " << i << " (" << name << ") still shows the focus after it left";
        }
        if (auto* box = qobject_cast<PictureBox*>(order[i])) {
            EXPECT_EQ(drawnWhileFocused[i], box->Image()) << "stop " << i;
            const QRect inner = box->rect().adjusted(2, 2, -2, -2);
            EXPECT_EQ(focused[i].copy(inner), unfocused[i].copy(inner))
                << "stop " << i << ": the focus is shown over the picture";
        }
    }
}

namespace {

// How many lines a caption takes when laid out in `area`, and whether all of
// them fit there. The last line needs no leading below it: two lines of
// Liberation Sans at 11 pixels take 12.64 + 12.28 pixels, inside 25.
struct Layout {
    int lines;
    bool fits;
};

Layout LayOut(const QFont& font, const QRect& area, int flags, const QString& text) {
    const QFontMetricsF metrics(font);
    const QRectF used = metrics.boundingRect(QRectF(area), flags, text);
    const int lines = static_cast<int>(std::lround(used.height() / metrics.lineSpacing()));
    const double height = (lines - 1) * metrics.lineSpacing() + metrics.height();
    return {lines, used.left() >= area.left() && used.right() <= area.right() + 1 &&
                       height <= area.height()};
}

} // namespace

TEST_F(FormTest, ButtonCaptionsWrapAndFitInsideTheirButtons) {
    struct Case {
        CommandButton* button;
        int lines;
    };
    const Case cases[] = {{form.WFCo, 2}, {form.ClrWf, 2}, {form.Pause, 1}, {form.Start, 1}};
    for (const Case& c : cases) {
        const Layout layout = LayOut(c.button->font(), c.button->CaptionRect(),
                                     CommandButton::kCaptionFlags, c.button->text());
        EXPECT_TRUE(layout.fits) << c.button->text().toStdString();
        EXPECT_EQ(layout.lines, c.lines) << c.button->text().toStdString();
    }
}

TEST_F(FormTest, LabelCaptionsFitTheirLabelsSubtractAverageOnTwoLines) {
    struct Case {
        QLabel* label;
        int lines;
    };
    const Case cases[] = {{form.Label1, 1}, {form.F, 1},      {form.Label4, 1},
                          {form.Label5, 1}, {form.Label2, 1}, {form.Label3, 2}};
    for (const Case& c : cases) {
        const int flags = static_cast<int>(c.label->alignment()) | Qt::TextWordWrap;
        const Layout layout =
            LayOut(c.label->font(), c.label->contentsRect(), flags, c.label->text());
        EXPECT_TRUE(layout.fits) << c.label->text().toStdString();
        EXPECT_EQ(layout.lines, c.lines) << c.label->text().toStdString();
    }
}

TEST_F(FormTest, CheckMarksSitLeftOnDoFFTAndRightOnSubtrAvWhoseCaptionIsCutOff) {
    auto indicator = [](QCheckBox* box) {
        QStyleOptionButton option;
        option.initFrom(box);
        return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    };
    EXPECT_EQ(indicator(form.SubtrAv).right(), form.SubtrAv->width() - 1);
    EXPECT_EQ(indicator(form.DoFFT).left(), 0);

    QStyleOptionButton option;
    option.initFrom(form.DoFFT);
    option.text = form.DoFFT->text();
    const QRect room =
        form.DoFFT->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, form.DoFFT);
    EXPECT_GT(QFontMetrics(form.DoFFT->font()).horizontalAdvance("Check1"), room.width())
        << "the caption does not fit beside the check mark";
}

TEST_F(FormTest, ShowPaShowsItsDigitWhole) {
    form.show();
    const QImage shot = form.grab(form.ShowPa->geometry()).toImage();
    // Inside the one-pixel frame, the light pixels are the digit's.
    const QRect inside = shot.rect().adjusted(1, 1, -1, -1);
    QRect inked;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (shot.pixelColor(x, y).red() > 128) {
                inked |= QRect(x, y, 1, 1);
            }
        }
    }
    ASSERT_FALSE(inked.isEmpty()) << "no digit drawn";
    EXPECT_GE(inked.height(), 8) << "a 13-pixel digit is cut";
    EXPECT_TRUE(inside.adjusted(1, 1, -1, -1).contains(inked)) << "the digit touches the frame";
}

// The run loop sets a new digit with every pass. In the window's own box,
// at its size and in its font and colours, both looks are kept and then
// copied rather than painted again.
TEST_F(FormTest, ShowPaRepaintsItsAlternatingDigitsFromKeptPixels) {
    form.show();
    QCoreApplication::processEvents();
    auto* box = dynamic_cast<KeptLookLineEdit*>(form.ShowPa);
    ASSERT_NE(box, nullptr);
    int fromKeptBefore = 0;
    for (int pass = 0; pass < 6; ++pass) {
        if (pass == 2) {
            fromKeptBefore = box->RepaintsFromKept();
        }
        box->setText(pass % 2 == 0 ? "1" : "0");
        box->repaint();
    }
    EXPECT_EQ(box->RepaintsFromKept() - fromKeptBefore, 4);
}
