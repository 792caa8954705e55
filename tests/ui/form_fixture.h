#pragma once

#include "capture/scripted_wave_in.h"
#include "ui/form1.h"

#include <gtest/gtest.h>

// One scripted input device that records silence as fast as it is asked.
inline DeviceScript OneQuietDevice() {
    DeviceScript script;
    script.devices = {{"Scripted input", WAVE_FORMAT_1M16}};
    script.samplesPerSecond = 0;
    return script;
}

// A window at its design state whose end-of-program action only counts.
struct FormTest : testing::Test {
    int ends = 0;
    ScriptedWaveIn waveIn{OneQuietDevice()};
    Form1 form{waveIn, [this] { ++ends; }};
};
