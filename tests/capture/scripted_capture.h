// A capture context over the scripted backend and the recorders, with the
// state on the heap as the window keeps it.
#pragma once

#include "capture/capture_context.h"
#include "capture/scripted_wave_in.h"
#include "recorders.h"

#include <memory>

struct ScriptedCapture {
    explicit ScriptedCapture(DeviceScript script, std::int32_t points = 1024)
        : state(std::make_unique<AnalyserState>()),
          waveIn(std::move(script)), context{*state, waveIn, devices, alerts} {
        state->FFTPoints = points;
    }

    // The calls of one kind, in order.
    std::vector<WaveCall> CallsOf(WaveOp op) const {
        std::vector<WaveCall> found;
        for (const WaveCall& call : waveIn.Calls()) {
            if (call.op == op) {
                found.push_back(call);
            }
        }
        return found;
    }

    std::unique_ptr<AnalyserState> state;
    ScriptedWaveIn waveIn;
    RecordingDeviceList devices;
    RecordingAlerts alerts;
    CaptureContext context;
};

inline DeviceScript ThreeGoodDevices() {
    DeviceScript script;
    script.devices = {{"Line In"}, {"Microphone"}, {"USB Headset"}};
    return script;
}
