// The system colours that the window's design names by index (&H800000nn&)
// instead of by value. They follow the desktop's palette, so the window
// matches a dark or high-contrast theme where the design says "system".
#pragma once

#include "display/colour.h"

#include <QColor>

enum class SystemColour {
    WindowBackground = 0x05,
    WindowFrame = 0x06,
    HighlightText = 0x0E,
    ButtonFace = 0x0F,
};

QColor SystemQColor(SystemColour which);
Colour SystemColourValue(SystemColour which);

inline QColor ToQColor(Colour c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}
