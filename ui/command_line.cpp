#include "ui/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

// Qt's own options on Linux, as QApplication and its xcb platform take them
// in Qt 6.4. They are known here only so that they are not taken for
// mistakes: QApplication acts on them and takes them out when it starts.
const char* const kQtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qmljsdebugger",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "session",
    "style",
    "stylesheet",
    // the xcb platform's
    "display",
    "geometry",
    "icon",
    "name",
    "title",
    "visual",
};
const char* const kQtFlags[] = {
    "reverse",
    "testability",
    "widgetcount",
    // the xcb platform's
    "nograb",
    "dograb",
};

QCommandLineOption HiddenFromHelp(QCommandLineOption option) {
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

void DescribeOptions(QCommandLineParser& parser) {
    // Qt's options are words after a single dash (-platform): read every
    // such word as one long option, the way Qt does, not as a row of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        "Real-time audio spectrum analyser: shows the sound card's input\n"
        "as a live spectrum and waterfall.");
    parser.addOption({{"h", "help"}, "Show this help and exit."});
    parser.addOption({{"v", "version"}, "Show the version and exit."});
    for (const char* name : kQtOptionsWithValue) {
        parser.addOption(HiddenFromHelp({name, QString(), "value"}));
    }
    for (const char* name : kQtFlags) {
        parser.addOption(HiddenFromHelp(QCommandLineOption(name)));
    }
}

} // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    DescribeOptions(parser);
    CommandLine line;
    if (!parser.parse(arguments)) {
        line.request = CommandLine::Request::Mistake;
        line.mistake = parser.errorText();
        return line;
    }
    // The program takes no operands: a stray word is a mistake, not
    // something to ignore.
    if (!parser.positionalArguments().isEmpty()) {
        line.request = CommandLine::Request::Mistake;
        line.mistake =
            QString("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return line;
    }
    if (parser.isSet("help")) {
        line.request = CommandLine::Request::Help;
    } else if (parser.isSet("version")) {
        line.request = CommandLine::Request::Version;
    }
    line.namesDisplay = parser.isSet("platform") || parser.isSet("display");
    line.displayOption = parser.value("display");
    return line;
}

QString UsageText() {
    QCommandLineParser parser;
    DescribeOptions(parser);
    // With no application object yet Qt cannot name the program in its
    // usage line; its description and option list are kept as they are.
    const QString describedOptions = parser.helpText().section('\n', 1);
    return "Usage: soundcard-fft [options]\n" + describedOptions +
           "\nQt's standard options (-platform, -display, -style, ...) are accepted too.\n"
           "See soundcard-fft(1) for the manual.\n";
}

QString VersionText() {
    return QStringLiteral("soundcard-fft " SFFT_VERSION "\n");
}
