// Form1's handlers and the wiring of each control's event to its handler.
//
// Lists raise Click through currentRowChanged and check boxes through
// toggled, so both also fire when the program itself selects or checks. The
// scroll bars do not track, so their Change fires once a step or a dragged
// thumb has settled.
#include "ui/form1.h"

#include "display/cursor_readout.h"

#include <QString>

void Form1::WireEvents() {
    connect(Start, &QPushButton::clicked, this, [this] { Start_Click(); });
    connect(Pause, &QPushButton::clicked, this, [this] { Pause_Click(); });
    connect(ClrWf, &QPushButton::clicked, this, [this] { ClrWf_Click(); });
    connect(WFCo, &QPushButton::clicked, this, [this] { WFCo_Click(); });
    connect(FFTSize, &QListWidget::currentRowChanged, this, [this] { FFTSize_Click(); });
    connect(WindType, &QListWidget::currentRowChanged, this, [this] { WindType_Click(); });
    connect(DoFFT, &QCheckBox::toggled, this, [this] { DoFFT_Click(); });
    connect(WFGain, &QScrollBar::valueChanged, this, [this] { WFGain_Change(); });
    connect(WFThresh, &QScrollBar::valueChanged, this, [this] { WFThresh_Change(); });
    connect(Display, &PictureBox::MouseDown, this, &Form1::Display_MouseDown);
    connect(Display, &PictureBox::MouseMove, this, &Form1::Display_MouseMove);
    connect(Wfall, &PictureBox::MouseDown, this, &Form1::Wfall_MouseDown);
    connect(Wfall, &PictureBox::MouseMove, this, &Form1::Wfall_MouseMove);
}

// The waterfall converts with the plot's ScaleWidth as well: both always
// span the same N/2 units.
void Form1::Display_MouseDown(int button, int, float x, float) {
    PressMarker(State(), button, x, Display->ScaleWidth());
}

void Form1::Display_MouseMove(int, int, float x, float y) {
    TrackPlotCursor(State(), x, y, Display->ScaleWidth());
    ShowReadout();
}

void Form1::Wfall_MouseDown(int button, int, float x, float) {
    PressMarker(State(), button, x, Display->ScaleWidth());
}

void Form1::Wfall_MouseMove(int, int, float x, float) {
    TrackWaterfallCursor(State(), x, Display->ScaleWidth());
    ShowReadout();
}

void Form1::ShowReadout() {
    CsrLoc->setText(QString::fromStdString(ReadoutCaption(State())));
}
