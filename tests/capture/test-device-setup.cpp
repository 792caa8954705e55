#include "capture/device_setup.h"
#include "scripted_capture.h"

#include <gtest/gtest.h>

namespace {

using Entry = RecordingDeviceList::Entry;
using Message = RecordingAlerts::Message;

std::vector<WaveOp> Ops(const ScriptedWaveIn& waveIn) {
    std::vector<WaveOp> ops;
    for (const WaveCall& call : waveIn.Calls()) {
        ops.push_back(call.op);
    }
    return ops;
}

} // namespace

TEST(InitDevices, ListsEveryDeviceWithTheFormatInIdOrder) {
    const std::string name32(32, 'N');
    struct Case {
        const char* what;
        std::vector<ScriptedDevice> devices;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"all three usable",
         {{"Line In"}, {"Microphone"}, {"USB Headset"}},
         {{"Line In", 0}, {"Microphone", 1}, {"USB Headset", 2}}},
        {"first lacks the flag",
         {{"Modem", 0}, {"Microphone"}, {"USB Headset"}},
         {{"Microphone", 1}, {"USB Headset", 2}}},
        {"other flags do not count",
         {{"Stereo only", 0x8}, {"Mic", 0x8 | WAVE_FORMAT_1M16}},
         {{"Mic", 1}}},
        {"a 32-byte name with no NUL is shown whole", {{name32}}, {{name32, 0}}},
        // The record holds 32 bytes of a name; the list shows it whole.
        {"a long name is listed whole",
         {{"HDA Intel PCH: ALC3246 Analog (hw:0,0)"}},
         {{"HDA Intel PCH: ALC3246 Analog (hw:0,0)", 0}}},
        {"names that share their first 32 bytes stay apart",
         {{"Monitor of Built-in Audio Analog Stereo"},
          {"Monitor of Built-in Audio Analog Surround 5.1"}},
         {{"Monitor of Built-in Audio Analog Stereo", 0},
          {"Monitor of Built-in Audio Analog Surround 5.1", 1}}},
        {"a UTF-8 character across byte 32 is listed whole",
         {{std::string(31, 'u') + "\xC3\xBC"}},
         {{std::string(31, 'u') + "\xC3\xBC", 0}}},
    };
    for (const Case& c : cases) {
        DeviceScript script;
        script.devices = c.devices;
        ScriptedCapture t(script);
        t.devices.AddItem("left over", 9);
        InitDevices(t.context);
        EXPECT_EQ(t.devices.clears, 1) << c.what;
        EXPECT_EQ(t.devices.entries, c.entries) << c.what;
        EXPECT_EQ(t.devices.selected, 0) << c.what;
        EXPECT_TRUE(t.alerts.messages.empty()) << c.what;
        EXPECT_EQ(t.alerts.endings, 0) << c.what;
        // One count, then one query per id in order with the record's size.
        ASSERT_EQ(t.CallsOf(WaveOp::GetNumDevs).size(), 1u) << c.what;
        const auto queries = t.CallsOf(WaveOp::GetDevCaps);
        ASSERT_EQ(queries.size(), c.devices.size()) << c.what;
        for (std::size_t id = 0; id < queries.size(); ++id) {
            EXPECT_EQ(queries[id].deviceId, id) << c.what;
            EXPECT_EQ(queries[id].size, sizeof(WAVEINCAPSA)) << c.what;
        }
    }
}

TEST(InitDevices, NoUsableDeviceTellsTheUserAndEndsTheProgramAsAFailure) {
    const std::vector<ScriptedDevice> cases[] = {{}, {{"Modem", 0}, {"Stereo only", 0x8}}};
    for (const auto& devices : cases) {
        DeviceScript script;
        script.devices = devices;
        ScriptedCapture t(script);
        InitDevices(t.context);
        EXPECT_TRUE(t.devices.entries.empty());
        EXPECT_EQ(t.devices.selected, -1);
        EXPECT_EQ(t.alerts.messages, (std::vector<Message>{{"You have no audio input devices!",
                                                            "Ack!", MessageIcon::Stop}}));
        EXPECT_EQ(t.alerts.endings, 1);
        EXPECT_EQ(t.alerts.lastStatus, ExitStatus::Failure);
    }
}

TEST(OpenInputDevice, OpensTheSelectedEntrysDeviceOrTheMapper) {
    struct Case {
        const char* what;
        std::vector<ScriptedDevice> devices;
        int select; // -1: the list's text no longer names an entry
        std::uint32_t deviceId;
    };
    const Case cases[] = {
        {"first entry of three", {{"A"}, {"B"}, {"C"}}, 0, 0},
        {"third entry of three", {{"A"}, {"B"}, {"C"}}, 2, 2},
        {"first entry when device 0 lacks the flag", {{"Modem", 0}, {"B"}, {"C"}}, 0, 1},
        {"no entry selected", {{"A"}, {"B"}}, -1, WAVE_MAPPER},
    };
    for (const Case& c : cases) {
        DeviceScript script;
        script.devices = c.devices;
        ScriptedCapture t(script);
        InitDevices(t.context);
        t.devices.Select(c.select);
        t.state->PingPongFlag = 1;
        ASSERT_TRUE(OpenInputDevice(t.context)) << c.what;
        const auto opens = t.CallsOf(WaveOp::Open);
        ASSERT_EQ(opens.size(), 1u) << c.what;
        EXPECT_EQ(opens[0].deviceId, c.deviceId) << c.what;
        EXPECT_NE(t.state->hWaveIn, 0u) << c.what;
        EXPECT_EQ(t.state->hWaveIn, opens[0].handle) << c.what;
        EXPECT_EQ(t.state->PingPongFlag, 0) << c.what;
        // Started right after the open, with the handle it wrote.
        const auto ops = Ops(t.waveIn);
        ASSERT_GE(ops.size(), 2u);
        EXPECT_EQ(ops[ops.size() - 2], WaveOp::Open) << c.what;
        EXPECT_EQ(ops.back(), WaveOp::Start) << c.what;
        EXPECT_EQ(t.waveIn.Calls().back().handle, t.state->hWaveIn) << c.what;
        EXPECT_TRUE(t.waveIn.IsRunning()) << c.what;
        EXPECT_TRUE(t.alerts.messages.empty()) << c.what;
    }
}

TEST(OpenInputDevice, FillsTheFormatRecord) {
    ScriptedCapture t(ThreeGoodDevices());
    InitDevices(t.context);
    ASSERT_TRUE(OpenInputDevice(t.context));
    const WAVEFORMATEX& f = t.state->WaveFmt;
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 8000u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nBlockAlign, 2);
    EXPECT_EQ(f.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(f.cbSize, 0);
}

TEST(OpenInputDevice, AFailedOpenWarnsAndReturnsFalse) {
    DeviceScript script = ThreeGoodDevices();
    script.openFails = true;
    ScriptedCapture t(script);
    InitDevices(t.context);
    t.state->PingPongFlag = 1;
    EXPECT_FALSE(OpenInputDevice(t.context));
    EXPECT_EQ(t.state->hWaveIn, 0u);
    EXPECT_EQ(t.alerts.messages, (std::vector<Message>{{"Wave input device didn't open!!", "Woops",
                                                        MessageIcon::Warning}}));
    EXPECT_EQ(t.alerts.endings, 0);
    EXPECT_TRUE(t.CallsOf(WaveOp::Start).empty());
    EXPECT_EQ(t.state->PingPongFlag, 1);
}

TEST(CloseInputDevice, ResetsThenClosesAnOpenDevice) {
    ScriptedCapture t(ThreeGoodDevices());
    InitDevices(t.context);
    ASSERT_TRUE(OpenInputDevice(t.context));
    const HWAVEIN handle = t.state->hWaveIn;
    CloseInputDevice(t.context);
    const auto& calls = t.waveIn.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, WaveOp::Reset);
    EXPECT_EQ(calls[calls.size() - 2].handle, handle);
    EXPECT_EQ(calls.back().op, WaveOp::Close);
    EXPECT_EQ(calls.back().handle, handle);
    EXPECT_EQ(calls.back().result, MMSYSERR_NOERROR);
    EXPECT_FALSE(t.waveIn.IsOpen());
    EXPECT_FALSE(t.waveIn.IsRunning());
    EXPECT_EQ(t.state->hWaveIn, handle); // the program ends right after
}

// Closing the window before a device was opened, or after a failed open.
TEST(CloseInputDevice, WithHandleZeroDoesNothing) {
    for (bool failedOpen : {false, true}) {
        DeviceScript script = ThreeGoodDevices();
        script.openFails = failedOpen;
        ScriptedCapture t(script);
        InitDevices(t.context);
        if (failedOpen) {
            ASSERT_FALSE(OpenInputDevice(t.context));
        }
        const std::size_t before = t.waveIn.Calls().size();
        CloseInputDevice(t.context);
        const auto& calls = t.waveIn.Calls();
        ASSERT_EQ(calls.size(), before + 2);
        EXPECT_EQ(calls[before].op, WaveOp::Reset);
        EXPECT_EQ(calls[before + 1].op, WaveOp::Close);
        for (std::size_t i = before; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].handle, 0u);
            EXPECT_EQ(calls[i].result, MMSYSERR_INVALHANDLE);
        }
    }
}

// A stray call with handle 0 must not disturb a device that is open.
TEST(WaveInHandleZero, LeavesAnOpenDeviceAlone) {
    ScriptedCapture t(ThreeGoodDevices());
    InitDevices(t.context);
    ASSERT_TRUE(OpenInputDevice(t.context));
    WAVEHDR header;
    header.lpData = reinterpret_cast<char*>(t.state->BufA.data());
    header.dwBufferLength = 128;
    WaveIn& w = t.waveIn;
    EXPECT_EQ(w.waveInPrepareHeader(0, &header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(w.waveInAddBuffer(0, &header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(w.waveInUnprepareHeader(0, &header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(w.waveInReset(0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(w.waveInClose(0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(header.dwFlags.load(), 0u);
    EXPECT_TRUE(t.waveIn.IsOpen());
    EXPECT_TRUE(t.waveIn.IsRunning());
}
