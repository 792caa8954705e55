#pragma once

#include "capture/scripted_wave_in.h"
#include "ui/form1.h"

#include <gtest/gtest.h>

#include <optional>

// One scripted input device that records silence as fast as it is asked.
inline DeviceScript OneQuietDevice() {
    DeviceScript script;
    script.devices = {{"Scripted input", WAVE_FORMAT_1M16}};
    script.samplesPerSecond = 0;
    return script;
}

// A window at its design state whose end-of-program action only counts the
// endings and keeps the last one's status.
struct FormTest : testing::Test {
    int ends = 0;
    std::optional<ExitStatus> exitStatus;
    ScriptedWaveIn waveIn{OneQuietDevice()};
    Form1 form{waveIn, [this](ExitStatus status) {
                   ++ends;
                   exitStatus = status;
               }};
};
