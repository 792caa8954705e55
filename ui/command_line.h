// The program's command line. It is read before the toolkit starts, so that
// --help and --version answer without a display and a mistake is reported
// before anything tries to open one.
#pragma once

#include <QString>
#include <QStringList>

// The status of a mistake on the command line, as Linux commands give it.
inline constexpr int kCommandLineMistake = 2;

struct CommandLine {
    enum class Request { Run, Help, Version, Mistake };
    Request request = Request::Run;
    // For a mistake: one line that names it.
    QString mistake;
    // -platform or -display was given: the toolkit opens what they name,
    // whatever the environment says.
    bool namesDisplay = false;
    // The value of -display, the X display the toolkit opens; empty when
    // not given.
    QString displayOption;
};

// `arguments` as the program received them, its own name first. Qt's own
// options (-platform, -display, -style, ...) are recognised and left to the
// toolkit.
CommandLine ReadCommandLine(const QStringList& arguments);

// What --help prints: what the program does, its options, and where the
// manual is. Ends with a newline.
QString UsageText();

// What --version prints: the program's name and version and a newline.
QString VersionText();
