// What the capture procedures work on: the analyser's state, the one
// wave-input backend, and the window's device list and message boxes.
#pragma once

#include "analysis/analyser_state.h"
#include "capture/capture_host.h"
#include "capture/wave_in.h"

struct CaptureContext {
    AnalyserState& s;
    WaveIn& waveIn;
    DeviceList& devices;
    UserAlerts& alerts;
};
