#include "ui/system_colour.h"

#include <QApplication>
#include <QPalette>

namespace {

QPalette::ColorRole RoleOf(SystemColour which) {
    switch (which) {
    case SystemColour::WindowBackground:
        // The background of text fields and lists, white in the standard scheme.
        return QPalette::Base;
    case SystemColour::WindowFrame:
        // Qt has no frame role. The desktop schemes that have one keep the
        // window frame the colour of window text (black on light schemes,
        // light on high-contrast dark ones), so WindowText follows it;
        // Shadow is only mid grey in Qt's own palette.
        return QPalette::WindowText;
    case SystemColour::HighlightText:
        return QPalette::HighlightedText;
    case SystemColour::ButtonFace:
        return QPalette::Button;
    }
    return QPalette::Window;
}

} // namespace

QColor SystemQColor(SystemColour which) {
    return QApplication::palette().color(QPalette::Active, RoleOf(which));
}

Colour SystemColourValue(SystemColour which) {
    const QColor c = SystemQColor(which);
    return MakeColour(c.red(), c.green(), c.blue());
}
