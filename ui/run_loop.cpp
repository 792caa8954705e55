// Start, the run loop, Pause and closing the window.
//
// One thread does everything: each pass queues the next buffer, analyses
// and draws the block the device finished during the previous pass, shows
// it, waits for the queued one, and then pumps the window's events once.
// Every other handler runs inside that pump, so a setting never changes in
// mid-pass and no handler ever meets a buffer the device is filling. During
// the wait the window answers only its window system (repaints, pings, a
// close), so that it never looks hung, even at N = 65536.
#include "ui/form1.h"

#include "analysis/block_analysis.h"
#include "analysis/window_tables.h"
#include "capture/block_protocol.h"
#include "capture/device_setup.h"
#include "display/frame_drawing.h"
#include "display/palette_strip.h"

#include <QCoreApplication>
#include <QScreen>

void Form1::Start_Click() {
    if (PrepareStart()) {
        ShowStuff();
    }
}

bool Form1::PrepareStart() {
    AnalyserState& s = State();
    DrawPaletteSpaced(s, *ShowPal);
    SetFFTPointsFromList();
    Display->SetScaleWidth(static_cast<float>(s.FFTPoints / 2));
    // Hamming whatever the list shows, until a setting rebuilds the table.
    WindHamming(s);
    s.BaseY = static_cast<float>(Display->Height());
    s.DBScale = static_cast<float>(s.BaseY / 100.0);
    Start->hide();
    DeviceBox->hide();
    return OpenInputDevice(capture_);
}

void Form1::ShowStuff() {
    State().DBScale = static_cast<float>(Display->Height() / 100.0);
    while (RunPass()) {
    }
}

bool Form1::RunPass() {
    AnalyserState& s = State();
    QueueBlock(capture_);
    if (s.hWaveIn == 0) {
        return false;
    }
    const bool spectrumMode = DoFFT->isChecked();
    AnalyseBlock(s, SubtrAv->isChecked(), spectrumMode);
    // ShowFrame shows or holds what the pass draws: the pictures need not
    // ask for a flush of their own.
    Display->SetCallerShows(true);
    Wfall->SetCallerShows(true);
    DrawGrid(s, *Display, spectrumMode);
    const std::int32_t lastBin = s.FFTPoints / 2;
    for (std::int32_t k = 0; k <= lastBin; ++k) {
        DrawBin(s, *Display, *Wfall, k, BinLevel(s, k, spectrumMode), spectrumMode);
    }
    NextWFRow(s, *Wfall);
    ShowFrame();
    Display->SetCallerShows(false);
    Wfall->SetCallerShows(false);
    WaitBlock(capture_);
    ReleaseBlock(capture_);
    ShowPa->setText(QString::number(s.PingPongFlag));
    // The new digit reaches the screen with the next pass's frame, which
    // follows as soon as the block just completed is analysed and drawn:
    // one repaint per pass rather than a second one for the digit alone.
    TakeBackRepaintRequest();
    PumpEvents();
    if (programEnded_) {
        return false;
    }
    if (s.hWaveIn == 0) {
        // No frame follows: show the digit now.
        ShowDrawnNow();
        return false;
    }
    return true;
}

namespace {

double RefreshSeconds(const QScreen* screen) {
    const double refreshHz =
        screen != nullptr && screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
    return 1.0 / refreshHz;
}

} // namespace

// What a pass has drawn reaches the screen before the pass waits for the
// next block, so a sound shows as soon as its block is complete.
//
// Blocks shorter than the screen's refresh come faster than it can show
// them (N = 64 gives 125 a second). A pass whose successor is due within
// the same refresh keeps its frame back, and the next pass shows both
// passes' drawing at once: every block is still drawn into the pictures,
// and the screen gets at most about one frame per refresh instead of
// repainting twice for one visible change.
void Form1::ShowFrame() {
    const double blockSeconds = State().FFTPoints / 8000.0;
    if (sinceShown_.isValid() &&
        sinceShown_.nsecsElapsed() * 1e-9 + blockSeconds < RefreshSeconds(screen())) {
        Display->HoldChanges();
        Wfall->HoldChanges();
        // The text boxes' own repaint request waits for the same frame.
        TakeBackRepaintRequest();
        return;
    }
    sinceShown_.start();
    ShowDrawnNow();
}

// Paints at once whatever the run loop has drawn and not yet shown.
void Form1::ShowDrawnNow() {
    repaintRequestTakenBack_ = false;
    Display->ShowChanges();
    QEvent paintNow(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(this, &paintNow);
}

// The window's changes wait for the next frame: Qt asks for one repaint
// and then waits for it, so with its request taken back nothing the window
// changes is painted until the run loop shows a frame.
void Form1::TakeBackRepaintRequest() {
    QCoreApplication::removePostedEvents(this, QEvent::UpdateRequest);
    repaintRequestTakenBack_ = true;
}

void Form1::PumpEvents() {
    RunDeferredHandlers();
    blockWait_.HandOnHeldInput();
    QCoreApplication::processEvents();
}

// Any loop that is about to sleep while the window's repaint request is
// taken back, other than the block wait's own, is one the run loop does not
// follow at once with a frame: a handler's (a context menu, a dialog, a
// pause), a message box, or the window's idle loop after the last pass.
// Before it sleeps the window shows what waits for the next frame, so that
// the window's changes reach the screen while that loop runs.
void Form1::ShowDrawnBeforeOtherSleep() {
    if (repaintRequestTakenBack_ && !blockWait_.Serving()) {
        ShowDrawnNow();
    }
}

// While paused the handler holds the run loop below it on the stack and
// handles events as they come; the click that resumes runs inside this pump.
void Form1::Pause_Click() {
    AnalyserState& s = State();
    s.Paused = 1 - s.Paused;
    Pause->setText(s.Paused == 1 ? "Cont." : "Pause");
    // A frame held back for the next pass would otherwise stay off the
    // screen for the whole pause.
    ShowDrawnNow();
    PumpEvents();
    while (s.Paused != 0 && !programEnded_) {
        // Sleep until the next event rather than spinning a core.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Closing the window is the program's normal end.
void Form1::Form1_Unload() {
    CloseInputDevice(capture_);
    EndProgram(ExitStatus::Success);
}
