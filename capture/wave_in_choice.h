// The one place that picks the program's wave-input backend.
//
// A sound server that answers (PulseAudio, or PipeWire through
// pipewire-pulse) is used through libpulse, so the device list shows the
// desktop's own sources. With no server at all, PortAudio's ALSA devices
// (the sound cards themselves) are used. A server that is there but does
// not answer in time counts as no devices at all: touching ALSA's pulse
// devices then would hang on the same server.
//
// Every call into an audio library made here is bounded, so the window (or
// the "no devices" message) comes up within a few seconds whatever the
// sound server does.
#pragma once

#include "capture/wave_in.h"

#include <chrono>
#include <memory>

// How long start-up may spend finding a backend, all waits included.
inline constexpr std::chrono::milliseconds kBackendChoiceBound{2500};

std::unique_ptr<WaveIn> ChooseWaveIn(std::chrono::milliseconds bound = kBackendChoiceBound);
