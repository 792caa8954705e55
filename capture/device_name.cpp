#include "capture/device_name.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

void FitDeviceName(std::string_view name, char (&field)[32]) {
    std::size_t length = std::min(name.size(), sizeof field);
    // Cutting before a continuation byte would split a character: back up to
    // the start of that character and leave it out whole.
    if (length < name.size()) {
        while (length > 0 && IsContinuationByte(name[length])) {
            --length;
        }
    }
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name.data(), length);
}

std::string ShownDeviceName(const char (&field)[32]) {
    const char* end = std::find(field, field + sizeof field, '\0');
    return std::string(field, end);
}
