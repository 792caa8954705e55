#include "ui/form1.h"

#include "ui/hscroll_bar.h"
#include "ui/kept_look_line_edit.h"
#include "ui/list_box.h"
#include "ui/window_icon.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QPainter>

#include <utility>

namespace {

// &H00808000&: the window's own background, teal.
const QColor kFormBack(0, 128, 128);

// Made editable at once, so that its text field joins the focus chain right
// behind it; a field added later would land at the chain's end, and
// setTabOrder would then move every widget in between along with the box.
QComboBox* NewEditableCombo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    return combo;
}

} // namespace

Form1::Form1(WaveIn& waveIn, std::function<void(ExitStatus)> endProgram, QWidget* parent)
    : QWidget(parent), WFThresh(new HScrollBar(this)), WFGain(new HScrollBar(this)),
      ShowPal(new PictureBox(this)), ShowPa(new KeptLookLineEdit(this)),
      WFCo(new CommandButton("Change Pallette", this)),
      ClrWf(new CommandButton("Clear W'Fall", this)), SubtrAv(new QCheckBox(this)),
      DoFFT(new QCheckBox("Check1", this)), Wfall(new PictureBox(this)),
      Pause(new CommandButton("Pause", this)), FFTSize(new ListBox(this)),
      WindType(new ListBox(this)), DeviceBox(NewEditableCombo(this)), Display(new PictureBox(this)),
      Start(new CommandButton("Start", this)), Label5(new QLabel("WF Threshold", this)),
      Label4(new QLabel("WF Gain", this)), CsrLoc(new QLabel(this)),
      Label3(new QLabel("Subtract Average (DC)", this)), Label2(new QLabel("FFT Data", this)),
      F(new QLabel("FFT Size", this)), Label1(new QLabel("Window Type", this)),
      state_(std::make_unique<AnalyserState>()), capture_{*state_, waveIn, *this, *this,
                                                          &blockWait_},
      endProgram_(std::move(endProgram)) {
    setWindowTitle("Testing Soundcard FFT etc");
    setWindowIcon(WindowIcon());
    // The window keeps its size: the controls have fixed places.
    setFixedSize(kClientWidth, kClientHeight);
    LayOutControls();
    SetFocusOrder();
    WireEvents();
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &Form1::ShowDrawnBeforeOtherSleep);
}

Form1::~Form1() = default;

void Form1::SetFocusOrder() {
    QWidget* const order[] = {Start, Display, DeviceBox, WindType, FFTSize,
                              Pause, Wfall,   DoFFT,     SubtrAv,  ClrWf,
                              WFCo,  ShowPa,  ShowPal,   WFGain,   WFThresh};
    for (QWidget* w : order) {
        w->setFocusPolicy(Qt::StrongFocus);
    }
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    Start->setFocus();
}

void Form1::paintEvent(QPaintEvent*) {
    // Painted here rather than through the palette, which every control
    // would inherit: the controls keep the desktop's own colours.
    QPainter(this).fillRect(rect(), kFormBack);
}

void Form1::closeEvent(QCloseEvent* e) {
    Form1_Unload();
    e->accept();
}
