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
#include <QStringList>

#include <memory>
#include <vector>

// What the toolkit reported while it started.
struct ToolkitMessage {
    QtMsgType type;
    QString category;
    QString text;
};

// Where the window was to go: the value of -display, if given, and the
// environment's DISPLAY and WAYLAND_DISPLAY.
struct DisplayNames {
    QString displayOption;
    QString x11Display;
    QString waylandDisplay;
};

// The one line, with the program's name and a newline, that names the
// display or platform which could not be used, from what the toolkit
// reported before it gave up.
QString ToolkitFailureText(const std::vector<ToolkitMessage>& reported, const DisplayNames& names);

// Constructs the application object from the program's arguments (Qt takes
// its own out of argv). If the toolkit cannot start, prints
// ToolkitFailureText on stderr and ends the program with status 1; what the
// toolkit reported while starting successfully goes out as usual.
std::unique_ptr<QApplication> StartToolkit(int& argc, char** argv, const DisplayNames& names);
