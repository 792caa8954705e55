#include "capture/device_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Fitted {
    std::string bytes; // all 32 bytes of the field
    std::string shown;
};

Fitted Fit(const std::string& name) {
    char field[32];
    std::memset(field, 'X', sizeof field);
    FitDeviceName(name, field);
    return {std::string(field, sizeof field), ShownDeviceName(field)};
}

} // namespace

TEST(DeviceName, KeepsWholeCharactersAndEndsWithNulOnlyWhenShort) {
    const std::string a31(31, 'a');
    const std::string a32(32, 'b');
    const std::string euro = "\xE2\x82\xAC";     // 3 bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // 4 bytes
    struct Case {
        std::string name;
        std::string shown;
        bool nulAfterShown;
    };
    const Case cases[] = {
        {"pulse", "pulse", true},
        {"", "", true},
        {a31, a31, true},
        {a32, a32, false},
        {a32 + "tail", a32, false},
        // A 3-byte character would straddle byte 32: it is left out whole.
        {std::string(30, 'c') + euro, std::string(30, 'c'), true},
        {std::string(29, 'c') + euro, std::string(29, 'c') + euro, false},
        {std::string(29, 'd') + clef + "e", std::string(29, 'd'), true},
        {std::string(28, 'd') + clef + "e", std::string(28, 'd') + clef, false},
        {"HDA Intel PCH: ALC3246 Analog (hw:0,0)", "HDA Intel PCH: ALC3246 Analog (h", false},
        {"Mikrofon \xC3\xBC" + std::string(20, 'f') + "\xC3\xA4",
         "Mikrofon \xC3\xBC" + std::string(20, 'f'), true},
    };
    for (const Case& c : cases) {
        const Fitted f = Fit(c.name);
        EXPECT_EQ(f.shown, c.shown) << c.name;
        if (c.nulAfterShown) {
            // Everything after the name is cleared, not left as it was.
            EXPECT_EQ(f.bytes, c.shown + std::string(32 - c.shown.size(), '\0')) << c.name;
        } else {
            EXPECT_EQ(f.bytes, c.shown) << c.name;
        }
    }
}

TEST(DeviceName, ShownNameStopsAtTheFirstNul) {
    char field[32] = {};
    std::memcpy(field, "ab\0cd", 5);
    EXPECT_EQ(ShownDeviceName(field), "ab");
}
