#include "capture/wave_in_choice.h"

#include "capture/no_wave_in.h"
#include "capture/portaudio_wave_in.h"
#include "capture/pulse_wave_in.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// PortAudio's start-up (initialising, listing and probing the devices) has
// no timeout of its own, so it runs on a thread of its own. When it has not
// finished by the deadline it is abandoned there, and the program goes on
// without PortAudio: nothing half-finished is left on the caller's thread,
// and PortAudio is never entered again.
std::unique_ptr<WaveIn> StartPortAudioBy(Clock::time_point deadline) {
    struct Handoff {
        std::mutex mutex;
        std::condition_variable ready;
        std::unique_ptr<PortAudioWaveIn> backend;
        bool done = false;
        bool abandoned = false;
    };
    auto handoff = std::make_shared<Handoff>();
    std::thread([handoff] {
        auto backend = std::make_unique<PortAudioWaveIn>();
        std::lock_guard lock(handoff->mutex);
        if (!handoff->abandoned) {
            handoff->backend = std::move(backend);
            handoff->done = true;
            handoff->ready.notify_all();
        }
        // An abandoned backend is dropped here, on this thread.
    }).detach();
    std::unique_lock lock(handoff->mutex);
    if (!handoff->ready.wait_until(lock, deadline, [&] { return handoff->done; })) {
        handoff->abandoned = true;
        return std::make_unique<NoWaveIn>();
    }
    return std::move(handoff->backend);
}

} // namespace

std::unique_ptr<WaveIn> ChooseWaveIn(std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    PulseConnectResult why = PulseConnectResult::NoServer;
    auto server = PulseWaveIn::Connect(std::min(PulseWaveIn::kConnectBound, bound), &why);
    if (server) {
        return server;
    }
    if (why == PulseConnectResult::NoAnswer) {
        return std::make_unique<NoWaveIn>();
    }
    return StartPortAudioBy(deadline);
}
