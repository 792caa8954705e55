// Choosing, opening and closing the input device.
#pragma once

#include "capture/capture_context.h"

// Fills the device list with every device that records mono 16-bit at
// 8000 Hz and selects the first entry. With none it tells the user and ends
// the program as a failure (EndProgram is called, then this returns).
void InitDevices(CaptureContext& c);

// Opens the selected device (the default input when no entry is selected)
// at 8000 samples/s mono 16-bit and starts it. False, after telling the
// user, when the open failed.
bool OpenInputDevice(CaptureContext& c);

// Resets and closes the device; harmless when none was opened.
void CloseInputDevice(CaptureContext& c);
