#include "capture/device_setup.h"

void InitDevices(CaptureContext& c) {
    c.devices.Clear();
    const std::uint32_t count = c.waveIn.waveInGetNumDevs();
    // One record serves every id: a failed query leaves the last one's
    // contents, and no result code is looked at.
    WAVEINCAPSA caps{};
    for (std::uint32_t id = 0; id < count; ++id) {
        c.waveIn.waveInGetDevCapsA(id, &caps, sizeof(WAVEINCAPSA));
        // Listed by its whole name, not the record's 32 bytes: names here
        // are longer, and two inputs that differ only further on must not
        // look alike.
        if ((caps.dwFormats & WAVE_FORMAT_1M16) != 0) {
            c.devices.AddItem(c.waveIn.FullDeviceName(id), id);
        }
    }
    if (c.devices.Count() == 0) {
        c.alerts.ShowMessage("You have no audio input devices!", "Ack!", MessageIcon::Stop);
        // A program that could not do its job ends as a failure.
        c.alerts.EndProgram(ExitStatus::Failure);
        return;
    }
    c.devices.Select(0);
}

bool OpenInputDevice(CaptureContext& c) {
    WAVEFORMATEX& f = c.s.WaveFmt;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<std::uint16_t>(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    f.cbSize = 0;

    const int selected = c.devices.SelectedIndex();
    const std::uint32_t id = selected < 0 ? WAVE_MAPPER : c.devices.DeviceIdAt(selected);
    c.waveIn.waveInOpen(&c.s.hWaveIn, id, &c.s.WaveFmt, 0, 0, CALLBACK_NULL);
    if (c.s.hWaveIn == 0) {
        c.alerts.ShowMessage("Wave input device didn't open!!", "Woops", MessageIcon::Warning);
        return false;
    }
    c.s.PingPongFlag = 0;
    c.s.AwaitingFirstBlock = true;
    c.waveIn.waveInStart(c.s.hWaveIn);
    return true;
}

void CloseInputDevice(CaptureContext& c) {
    c.waveIn.waveInReset(c.s.hWaveIn);
    c.waveIn.waveInClose(c.s.hWaveIn);
}
