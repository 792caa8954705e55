// What the capture procedures work on: the analyser's state, the one
// wave-input backend, the window's device list and message boxes, and what
// the window's thread serves while a block records.
#pragma once

#include "analysis/analyser_state.h"
#include "capture/block_wait_host.h"
#include "capture/capture_host.h"
#include "capture/wave_in.h"

struct CaptureContext {
    AnalyserState& s;
    WaveIn& waveIn;
    DeviceList& devices;
    UserAlerts& alerts;
    // What the block wait serves while it waits; without one it just sleeps.
    BlockWaitHost* waitHost = nullptr;
};
