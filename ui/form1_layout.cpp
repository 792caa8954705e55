// Form1's design: place, size, caption, font and colours of every control,
// the list contents, scroll ranges and the pictures' user scales.
#include "ui/form1.h"

#include "ui/system_colour.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

namespace {

// The design's "MS Sans Serif" at 8.25 and 9.75 point is 11 and 13 pixels at
// 96 dpi. Liberation Sans stands in: its widths are close to the original's,
// so the captions wrap as designed (one label needs a little help, below).
// Pixel sizes scale with the rest of the window on a high-DPI screen.
constexpr int kSmallFont = 11;
constexpr int kLargeFont = 13;

QFont SansFont(int pixels, bool bold = false) {
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

constexpr Colour kTeal = MakeColour(0, 128, 128);
constexpr Colour kReadoutBack = MakeColour(0, 192, 192);
constexpr Colour kDeviceBack = MakeColour(255, 255, 192);
constexpr Colour kPlotBack = MakeColour(192, 255, 255);

void SetColour(QWidget* w, QPalette::ColorRole role, QColor colour) {
    QPalette palette = w->palette();
    palette.setColor(role, colour);
    w->setPalette(palette);
}

// Opaque in the given colour, whichever role the control paints its
// background with (check boxes use Button, labels Window).
void FillBackground(QWidget* w, QColor back) {
    w->setAutoFillBackground(true);
    SetColour(w, w->backgroundRole(), back);
}

// Labels are opaque, top-aligned and wrap at word boundaries, so a caption
// wider than its label continues on the next line, as "Subtract Average (DC)".
void StyleLabel(QLabel* label, Qt::Alignment horizontal, Colour back, SystemColour text) {
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(true);
    FillBackground(label, ToQColor(back));
    SetColour(label, label->foregroundRole(), SystemQColor(text));
}

void FillList(QListWidget* list, const QStringList& items) {
    list->addItems(items);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // One line of text per row, so that the lists show all their items in
    // their designed heights.
    const int rowHeight = QFontMetrics(list->font()).height();
    for (int row = 0; row < list->count(); ++row) {
        list->item(row)->setSizeHint(QSize(0, rowHeight));
    }
    list->setCurrentRow(-1);
}

void SetRange(QScrollBar* bar, int position) {
    bar->setRange(1, 20);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setValue(position);
    // Change arrives after an arrow or track click and when a dragged thumb
    // is released, never during the drag.
    bar->setTracking(false);
}

} // namespace

void Form1::LayOutControls() {
    setFont(SansFont(kSmallFont));

    WFThresh->setGeometry(568, 328, 81, 17);
    SetRange(WFThresh, 10);
    WFGain->setGeometry(568, 288, 81, 17);
    SetRange(WFGain, 1);

    ShowPal->SetBackColour(SystemColourValue(SystemColour::ButtonFace));
    ShowPal->SetOuterGeometry(8, 320, 17, 169);
    ShowPal->SetScale(0, 255, 6.538f, -255);

    ShowPa->setGeometry(0, 0, 17, 19);
    ShowPa->setText("0");
    ShowPa->setFont(SansFont(kLargeFont, true));
    ShowPa->setAlignment(Qt::AlignCenter);
    SetColour(ShowPa, QPalette::Base, ToQColor(kTeal));
    SetColour(ShowPa, QPalette::Text, SystemQColor(SystemColour::WindowBackground));

    WFCo->setGeometry(576, 400, 49, 41);
    ClrWf->setGeometry(576, 448, 49, 41);

    SubtrAv->setGeometry(600, 496, 17, 17);
    FillBackground(SubtrAv, ToQColor(kTeal));
    // Right to left puts the check mark at the control's right edge.
    SubtrAv->setLayoutDirection(Qt::RightToLeft);

    // 17 pixels leave no room for the caption beside the check mark; it is
    // cut off, as designed.
    DoFFT->setGeometry(448, 496, 17, 17);
    FillBackground(DoFFT, ToQColor(kTeal));

    Wfall->SetBackColour(SystemColourValue(SystemColour::WindowFrame));
    Wfall->SetOuterGeometry(32, 320, 513, 168);
    Wfall->SetScale(0, 0, 4096, 61.194f);
    // Its rows cover all its pixel rows, the last one included.
    Wfall->SetRowBands(true);

    Pause->setGeometry(576, 352, 49, 38);
    Pause->setFont(SansFont(kLargeFont));

    FFTSize->setGeometry(576, 120, 49, 147);
    FillList(FFTSize, {"64", "128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768",
                       "65536"});
    WindType->setGeometry(568, 48, 65, 56);
    FillList(WindType, {"None", "Hamming", "Hanning", "BlackHarris"});

    DeviceBox->setGeometry(424, 528, 249, 24);
    DeviceBox->setFont(SansFont(kLargeFont));
    // Typing never adds an entry or completes one: the list holds devices only.
    DeviceBox->setInsertPolicy(QComboBox::NoInsert);
    DeviceBox->setCompleter(nullptr);
    DeviceBox->setEditText(" ");
    // The chosen input's whole name, which the field may be too narrow for.
    QObject::connect(DeviceBox, &QComboBox::editTextChanged, DeviceBox,
                     [this](const QString& text) {
                         DeviceBox->setToolTip(DeviceBox->findText(text) >= 0 ? text : QString());
                     });
    SetColour(DeviceBox, QPalette::Base, ToQColor(kDeviceBack));

    Display->SetBackColour(kPlotBack);
    Display->SetOuterGeometry(32, 8, 512, 273);
    Display->SetScale(0, 0, 4096, 273.374f);

    Start->setGeometry(248, 520, 169, 30);
    Start->setFont(SansFont(kLargeFont));

    Label5->setGeometry(568, 312, 73, 17);
    StyleLabel(Label5, Qt::AlignRight, kTeal, SystemColour::HighlightText);
    Label4->setGeometry(568, 272, 81, 17);
    StyleLabel(Label4, Qt::AlignHCenter, kTeal, SystemColour::HighlightText);
    CsrLoc->setGeometry(8, 536, 161, 17);
    StyleLabel(CsrLoc, Qt::AlignLeft, kReadoutBack, SystemColour::HighlightText);
    Label3->setGeometry(528, 488, 65, 25);
    // "Average (DC)" is 67 pixels in Liberation Sans, two more than the
    // label: a quarter pixel less between letters keeps the caption on the
    // two lines it was designed for instead of pushing "(DC)" onto a third
    // line below the label's bottom edge.
    QFont condensed = SansFont(kSmallFont);
    condensed.setLetterSpacing(QFont::AbsoluteSpacing, -0.25);
    Label3->setFont(condensed);
    StyleLabel(Label3, Qt::AlignLeft, kTeal, SystemColour::ButtonFace);
    Label2->setGeometry(392, 496, 49, 17);
    StyleLabel(Label2, Qt::AlignLeft, kTeal, SystemColour::ButtonFace);
    F->setGeometry(568, 104, 65, 17);
    F->setFont(SansFont(kSmallFont, true));
    StyleLabel(F, Qt::AlignHCenter, kTeal, SystemColour::HighlightText);
    Label1->setGeometry(560, 16, 73, 33);
    Label1->setFont(SansFont(kSmallFont, true));
    StyleLabel(Label1, Qt::AlignHCenter, kTeal, SystemColour::HighlightText);
}
