// The analyser's one window and its 22 controls.
//
// Form1 owns the analyser state for its whole life. The controls sit at
// fixed places in a client area of 673 x 558 pixels; each handler is a plain
// method named after its control and event, and every event the window
// handles is wired to one. The window also serves the capture layer as its
// device list (DeviceBox) and as its way of telling the user things.
#pragma once

#include "analysis/analyser_state.h"
#include "capture/capture_context.h"
#include "capture/capture_host.h"
#include "capture/wave_in.h"
#include "display/picture_box.h"
#include "ui/command_button.h"
#include "ui/window_destroyed_watch.h"
#include "ui/window_system_wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

class Form1 : public QWidget, public DeviceList, public UserAlerts {
    Q_OBJECT

  public:
    static constexpr int kClientWidth = 673;
    static constexpr int kClientHeight = 558;

    // `waveIn` is the one wave-input backend, used for the window's whole
    // life. `endProgram` ends the program at once with the status it is
    // given; EndProgram() calls it.
    Form1(WaveIn& waveIn, std::function<void(ExitStatus)> endProgram, QWidget* parent = nullptr);
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    AnalyserState& State() { return *state_; }
    const AnalyserState& State() const { return *state_; }

    // The controls. The window owns them; their addresses never change.
    QScrollBar* const WFThresh;
    QScrollBar* const WFGain;
    PictureBox* const ShowPal;
    QLineEdit* const ShowPa;
    CommandButton* const WFCo;
    CommandButton* const ClrWf;
    QCheckBox* const SubtrAv;
    QCheckBox* const DoFFT;
    PictureBox* const Wfall;
    CommandButton* const Pause;
    QListWidget* const FFTSize;
    QListWidget* const WindType;
    QComboBox* const DeviceBox;
    PictureBox* const Display;
    CommandButton* const Start;
    QLabel* const Label5;
    QLabel* const Label4;
    QLabel* const CsrLoc;
    QLabel* const Label3;
    QLabel* const Label2;
    QLabel* const F;
    QLabel* const Label1;

    // Handlers. Load runs once, before the window is shown; Unload when the
    // user closes the window.
    void Form1_Load();
    void Form1_Unload();
    void Start_Click();
    void Pause_Click();
    void FFTSize_Click();
    void WindType_Click();
    void DoFFT_Click();
    void ClrWf_Click();
    void WFCo_Click();
    void WFGain_Change();
    void WFThresh_Change();
    void Display_MouseDown(int button, int shift, float x, float y);
    void Display_MouseMove(int button, int shift, float x, float y);
    void Wfall_MouseDown(int button, int shift, float x, float y);
    void Wfall_MouseMove(int button, int shift, float x, float y);

    // The run loop, entered by Start once the device is open. Start is split
    // so that a pass can also be run on its own (benchmarks, tests).
    bool PrepareStart(); // Start's steps up to the open; true when it opened
    void ShowStuff();
    bool RunPass(); // one pass; false when the loop must stop

    // DeviceList, on DeviceBox. An entry carries its device id as item data.
    void Clear() override;
    void AddItem(const std::string& name, std::uint32_t deviceId) override;
    int Count() const override;
    void Select(int index) override;
    int SelectedIndex() const override;
    std::uint32_t DeviceIdAt(int index) const override;

    // UserAlerts.
    void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
    void EndProgram(ExitStatus status) override;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void LayOutControls();
    void SetFocusOrder();
    void WireEvents();
    void ShowReadout();
    void PumpEvents();
    void ShowFrame();
    void ShowDrawnNow();
    void TakeBackRepaintRequest();
    void ShowDrawnBeforeOtherSleep();

    // Runs a control's handler now or, when the control fired while a block
    // records (a scroll bar's auto-repeat, a list's auto-scroll: timers, not
    // the user's input, which waits anyway), at the pump at the end of the
    // pass, once however often it fired.
    using Handler = void (Form1::*)();
    void Handle(Handler handler);
    void RunDeferredHandlers();
    void SetFFTPointsFromList();
    void FitDeviceListToNames();

    std::unique_ptr<AnalyserState> state_;
    WindowSystemWait blockWait_;
    CaptureContext capture_;
    std::function<void(ExitStatus)> endProgram_;
    // A window destroyed from outside ends the program as a close does.
    WindowDestroyedWatch destroyedWatch_{*this, [this] { Form1_Unload(); }};
    // Set once the exit action has run. The real one never returns; with one
    // that does (tests), the run loop and a paused Pause handler stop here
    // instead of running on after the program has ended.
    bool programEnded_ = false;
    // Since the run loop last let a frame reach the screen.
    QElapsedTimer sinceShown_;
    // Set while the window's repaint request is taken back for the next
    // frame.
    bool repaintRequestTakenBack_ = false;
    // Handlers waiting for the end of the pass, in the order they fired.
    std::array<Handler, 9> deferred_{};
    std::size_t deferredCount_ = 0;
};
