// Form1's handlers and the wiring of each control's event to its handler.
//
// Lists raise Click through currentRowChanged and check boxes through
// toggled, so both also fire when the program itself selects or checks. The
// scroll bars do not track, so their Change fires once a step or a dragged
// thumb has settled.
#include "ui/form1.h"

#include "display/cursor_readout.h"

#include <QString>

#include <algorithm>

void Form1::WireEvents() {
    connect(Start, &QPushButton::clicked, this, [this] { Handle(&Form1::Start_Click); });
    connect(Pause, &QPushButton::clicked, this, [this] { Handle(&Form1::Pause_Click); });
    connect(ClrWf, &QPushButton::clicked, this, [this] { Handle(&Form1::ClrWf_Click); });
    connect(WFCo, &QPushButton::clicked, this, [this] { Handle(&Form1::WFCo_Click); });
    connect(FFTSize, &QListWidget::currentRowChanged, this,
            [this] { Handle(&Form1::FFTSize_Click); });
    connect(WindType, &QListWidget::currentRowChanged, this,
            [this] { Handle(&Form1::WindType_Click); });
    connect(DoFFT, &QCheckBox::toggled, this, [this] { Handle(&Form1::DoFFT_Click); });
    connect(WFGain, &QScrollBar::valueChanged, this, [this] { Handle(&Form1::WFGain_Change); });
    connect(WFThresh, &QScrollBar::valueChanged, this, [this] { Handle(&Form1::WFThresh_Change); });
    // The pictures' mouse events come from the user's input alone, which
    // never arrives while a block records.
    connect(Display, &PictureBox::MouseDown, this, &Form1::Display_MouseDown);
    connect(Display, &PictureBox::MouseMove, this, &Form1::Display_MouseMove);
    connect(Wfall, &PictureBox::MouseDown, this, &Form1::Wfall_MouseDown);
    connect(Wfall, &PictureBox::MouseMove, this, &Form1::Wfall_MouseMove);
}

void Form1::Handle(Handler handler) {
    if (!blockWait_.Serving()) {
        (this->*handler)();
        return;
    }
    const auto end = deferred_.begin() + static_cast<std::ptrdiff_t>(deferredCount_);
    if (std::find(deferred_.begin(), end, handler) == end && deferredCount_ < deferred_.size()) {
        deferred_[deferredCount_++] = handler;
    }
}

void Form1::RunDeferredHandlers() {
    // A handler may pump events itself (Pause does): take the list first.
    const auto handlers = deferred_;
    const std::size_t count = deferredCount_;
    deferredCount_ = 0;
    for (std::size_t i = 0; i < count && !programEnded_; ++i) {
        (this->*handlers[i])();
    }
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
