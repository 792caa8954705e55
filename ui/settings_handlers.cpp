// Loading the window's defaults and the handlers through which the user
// changes the analysis. Each takes effect with the next block: the run loop
// reads every setting afresh at the start of a pass.
#include "ui/form1.h"

#include "analysis/round_to_int.h"
#include "analysis/window_tables.h"
#include "capture/device_setup.h"
#include "display/palette_strip.h"
#include "ui/scroll_rules.h"

#include <QListWidgetItem>

namespace {

constexpr int kHammingRow = 1;

} // namespace

void Form1::Form1_Load() {
    AnalyserState& s = State();
    InitDevices(capture_);
    if (programEnded_) {
        return; // no usable device: the user has been told
    }
    // These selections raise the lists' and the check box's Click, which do
    // the real work; the Hamming build here runs while N is still 0.
    WindType->setCurrentRow(kHammingRow);
    const auto sizes = FFTSize->findItems(QString::number(1024), Qt::MatchExactly);
    if (!sizes.isEmpty()) {
        FFTSize->setCurrentItem(sizes.first());
    }
    DoFFT->setChecked(true);
    SetFFTPointsFromList();
    WindHamming(s);
    Wfall->SetScaleHeight(static_cast<float>(Wfall->Height()));
    s.DBScale = static_cast<float>(Display->Height() / 100.0);
    s.pa = 0;
    s.WFGainFactor = GainFactorOf(WFGain->value());
    s.WFThreshLevel = ThreshLevelOf(WFThresh->value());
}

// The selected size's text read as a decimal number, rounded to an integer.
void Form1::SetFFTPointsFromList() {
    if (const QListWidgetItem* item = FFTSize->currentItem()) {
        State().FFTPoints = RoundToInt(item->text().toDouble());
    }
}

void Form1::FFTSize_Click() {
    if (FFTSize->currentItem() == nullptr) {
        return; // the list was cleared; there is no size to take
    }
    AnalyserState& s = State();
    SetFFTPointsFromList();
    const std::int32_t n = s.FFTPoints;
    Display->SetScaleWidth(static_cast<float>(n / 2));
    Wfall->SetScaleWidth(static_cast<float>(n / 2));
    // One point beyond the block too: the arrays have room for it.
    for (std::int32_t x = 0; x <= n; ++x) {
        s.FFTData[2 * x + 1] = 0;
        s.FFTData[2 * x + 2] = 0;
        s.BufA[x] = 0;
        s.BufB[x] = 0;
    }
    WindType->setCurrentRow(kHammingRow);
    WindHamming(s);
}

void Form1::WindType_Click() {
    BuildWindowByIndex(State(), WindType->currentRow());
}

void Form1::DoFFT_Click() {
    if (!DoFFT->isChecked()) {
        Wfall->Cls();
    }
    State().WFRow = 0;
}

void Form1::ClrWf_Click() {
    Wfall->Cls();
    State().WFRow = 0;
}

void Form1::WFGain_Change() {
    State().WFGainFactor = GainFactorOf(WFGain->value());
    DrawPalette(State(), *ShowPal);
}

void Form1::WFThresh_Change() {
    State().WFThreshLevel = ThreshLevelOf(WFThresh->value());
    DrawPalette(State(), *ShowPal);
}

void Form1::WFCo_Click() {
    AnalyserState& s = State();
    s.WFGainFactor = GainFactorOf(WFGain->value());
    s.WFThreshLevel = ThreshLevelOf(WFThresh->value());
    s.pa = static_cast<std::uint8_t>((s.pa + 1) % 3);
    DrawPaletteSpaced(s, *ShowPal);
}
