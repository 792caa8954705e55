// Which backend start-up picks, and that it never takes long, against a
// private sound server (run through with-pulse-server.sh or
// with-pipewire-server.sh, which export the PID a test may freeze).
#include "capture/no_wave_in.h"
#include "capture/portaudio_wave_in.h"
#include "capture/pulse_wave_in.h"
#include "capture/wave_in_choice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The window must come up within 3 s of start; the choice is most of that.
constexpr auto kStartUpLimit = 3s;

pid_t ServerPid() {
    const char* pid = std::getenv("SFFT_PULSE_PID");
    return pid == nullptr ? 0 : static_cast<pid_t>(std::strtol(pid, nullptr, 10));
}

} // namespace

TEST(BackendChoice, AServerThatAnswersIsUsedThroughLibpulse) {
    const auto start = Clock::now();
    const auto waveIn = ChooseWaveIn();
    EXPECT_LT(Clock::now() - start, kStartUpLimit);
    ASSERT_NE(dynamic_cast<PulseWaveIn*>(waveIn.get()), nullptr);
    // The test server has two sinks, so two monitors at least.
    EXPECT_GE(waveIn->waveInGetNumDevs(), 2u);
}

// Run in a process of its own: it points libpulse (ours and ALSA's) at a
// socket where no server listens.
TEST(BackendChoice, WithNoServerTheSoundCardsAreUsedThroughPortAudio) {
    ASSERT_EQ(setenv("PULSE_SERVER", "unix:/nonexistent/sfft/native", 1), 0);
    const auto start = Clock::now();
    const auto waveIn = ChooseWaveIn();
    EXPECT_LT(Clock::now() - start, kStartUpLimit);
    EXPECT_NE(dynamic_cast<PortAudioWaveIn*>(waveIn.get()), nullptr);
    unsetenv("PULSE_SERVER");
}

// A server that is there but does not answer: no devices, at once, and
// ALSA's pulse devices (which would wait 30 s apiece) are never touched.
TEST(BackendChoice, AFrozenServerCountsAsNoDevicesWithinTheStartUpLimit) {
    const pid_t server = ServerPid();
    ASSERT_GT(server, 0) << "run through a server script";
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    const auto start = Clock::now();
    const auto waveIn = ChooseWaveIn();
    const auto took = Clock::now() - start;
    kill(server, SIGCONT);
    EXPECT_LT(took, kStartUpLimit);
    EXPECT_GE(took, PulseWaveIn::kConnectBound - 100ms); // it did wait for an answer
    EXPECT_NE(dynamic_cast<NoWaveIn*>(waveIn.get()), nullptr);
    EXPECT_EQ(waveIn->waveInGetNumDevs(), 0u);
}

// No server for libpulse, and a sound card whose probe never ends: an ALSA
// device of the PulseAudio plugin aimed at the frozen server, which waits
// for its answer far longer than start-up may. PortAudio is left on its
// own thread and the program goes on without devices. Run in a process of
// its own that ends with the server still frozen, so the abandoned thread
// never wakes while the process exits (the server script resumes it).
TEST(BackendChoice, ASoundCardProbeThatNeverEndsIsLeftBehindWithinTheStartUpLimit) {
    const pid_t server = ServerPid();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_GT(server, 0) << "run through a server script";
    ASSERT_NE(runtime, nullptr);
    const std::filesystem::path home = std::filesystem::path(runtime) / "stuck-card-home";
    std::filesystem::create_directories(home);
    std::ofstream(home / ".asoundrc")
        << "pcm.stuck { type pulse server \"unix:" << runtime << "/pulse/native\" }\n";
    ASSERT_EQ(setenv("HOME", home.c_str(), 1), 0);
    ASSERT_EQ(setenv("PULSE_SERVER", "unix:/nonexistent/sfft/native", 1), 0);
    ASSERT_EQ(kill(server, SIGSTOP), 0);

    const auto start = Clock::now();
    const auto waveIn = ChooseWaveIn();
    const auto took = Clock::now() - start;
    EXPECT_LT(took, kStartUpLimit);
    EXPECT_GE(took, kBackendChoiceBound - 100ms); // it did wait for the sound cards
    EXPECT_NE(dynamic_cast<NoWaveIn*>(waveIn.get()), nullptr);
    EXPECT_EQ(waveIn->waveInGetNumDevs(), 0u);
}
