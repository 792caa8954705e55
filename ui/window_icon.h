// The analyser's own icon, a spectrum over a waterfall, at the sizes that
// desktops ask for. Drawn once as icons/soundcard-fft.svg; the PNG renders
// are built into the program, so no SVG support is needed at run time.
#pragma once

#include <QIcon>

QIcon WindowIcon();
