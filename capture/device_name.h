// Device names in the 32-byte name field of WAVEINCAPSA, as UTF-8.
#pragma once

#include <string>
#include <string_view>

// Copies as much of name as fits in 32 bytes without splitting a UTF-8
// character; a NUL follows only when the copy is shorter than 32 bytes.
void FitDeviceName(std::string_view name, char (&field)[32]);

// The name the field holds: its bytes up to the first NUL, or all 32 when
// there is none. (The device list shows the whole name, which the backend
// gives separately.)
std::string ShownDeviceName(const char (&field)[32]);
