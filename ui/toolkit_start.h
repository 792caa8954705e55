// Starting the toolkit on the display the user's environment or command
// line names.
//
// When Qt cannot use that display or platform it prints that no platform
// plugin "could be initialized", suggests reinstalling the program, and
// aborts with a core dump. Here the program says instead which display or
// platform it could not use, and ends with status 1.
#pragma once

#include <QApplication>
#include <QString>

#include <functional>
#include <memory>

// Where the window was to go: the value of -display, if given, and the
// environment's DISPLAY and WAYLAND_DISPLAY.
struct DisplayNames {
    QString displayOption;
    QString x11Display;
    QString waylandDisplay;
};

// Constructs the application object from the program's arguments (Qt takes
// its own out of argv). If the toolkit cannot start, runs beforeEnding,
// prints one line on stderr that names the display or platform which could
// not be used, and ends the program with status 1; what the toolkit
// reported while starting successfully goes out as usual.
std::unique_ptr<QApplication> StartToolkit(int& argc, char** argv, const DisplayNames& names,
                                           const std::function<void()>& beforeEnding);
