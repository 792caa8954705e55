// Reading the command line: the program's own options, Qt's options left to
// the toolkit, and mistakes.
#include "ui/command_line.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Request = CommandLine::Request;

const char* Name(Request r) {
    switch (r) {
    case Request::Run:
        return "Run";
    case Request::Help:
        return "Help";
    case Request::Version:
        return "Version";
    case Request::Mistake:
        return "Mistake";
    }
    return "?";
}

CommandLine Read(const std::vector<std::string>& options) {
    QStringList arguments{"/usr/bin/soundcard-fft"};
    for (const std::string& option : options) {
        arguments << QString::fromStdString(option);
    }
    return ReadCommandLine(arguments);
}

std::string Joined(const std::vector<std::string>& options) {
    std::string text;
    for (const std::string& option : options) {
        text += (text.empty() ? "" : " ") + option;
    }
    return "'" + text + "'";
}

} // namespace

TEST(CommandLine, RequestsAndWhetherADisplayIsNamed) {
    struct Case {
        std::vector<std::string> options;
        Request request;
        bool namesDisplay;
    };
    const Case cases[] = {
        {{}, Request::Run, false},
        {{"--help"}, Request::Help, false},
        {{"-h"}, Request::Help, false},
        {{"--version"}, Request::Version, false},
        {{"-v"}, Request::Version, false},
        {{"--version", "--help"}, Request::Help, false},
        // Qt's options are the toolkit's: no mistake, and -platform and
        // -display name where the window goes.
        {{"-platform", "offscreen"}, Request::Run, true},
        {{"--platform", "offscreen"}, Request::Run, true},
        {{"-display", ":1"}, Request::Run, true},
        {{"-platform", "offscreen", "--version"}, Request::Version, true},
        {{"-style", "fusion", "-stylesheet=dark.qss", "-reverse", "-qwindowtitle", "x"},
         Request::Run,
         false},
        {{"-geometry", "700x600+10+10", "-name", "analyser", "-widgetcount"}, Request::Run, false},
        // The value of a Qt option is not a stray word, even when it looks
        // like one of ours.
        {{"-qwindowtitle", "--help"}, Request::Run, false},
    };
    for (const Case& c : cases) {
        const CommandLine line = Read(c.options);
        EXPECT_STREQ(Name(line.request), Name(c.request)) << Joined(c.options);
        EXPECT_EQ(line.namesDisplay, c.namesDisplay) << Joined(c.options);
        EXPECT_TRUE(line.mistake.isEmpty()) << Joined(c.options);
    }
}

// The display that -display names is kept, so that a failure to open it can
// name it.
TEST(CommandLine, TheDisplayOptionsValueIsKept) {
    EXPECT_EQ(Read({"-display", ":77"}).displayOption, ":77");
    EXPECT_EQ(Read({"-style", "fusion", "--display=:3.1"}).displayOption, ":3.1");
    EXPECT_EQ(Read({"-platform", "xcb"}).displayOption, "");
    EXPECT_EQ(Read({}).displayOption, "");
}

TEST(CommandLine, MistakesAreNamedInOneLine) {
    struct Case {
        std::vector<std::string> options;
        const char* mistake;
    };
    const Case cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"-x"}, "Unknown option 'x'."},
        {{"-hv"}, "Unknown option 'hv'."},
        {{"--bogus", "-x"}, "Unknown options: bogus, x."},
        // A mistake wins over a request for help: the caller learns it made
        // one.
        {{"--help", "--bogus"}, "Unknown option 'bogus'."},
        {{"-platform"}, "Missing value after '-platform'."},
        {{"--version=2"}, "Unexpected value after '--version'."},
        {{"input.wav"}, "Unexpected argument 'input.wav'."},
        {{"--", "--help"}, "Unexpected argument '--help'."},
    };
    for (const Case& c : cases) {
        const CommandLine line = Read(c.options);
        EXPECT_STREQ(Name(line.request), "Mistake") << Joined(c.options);
        EXPECT_EQ(line.mistake.toStdString(), c.mistake) << Joined(c.options);
    }
}

TEST(CommandLine, UsageSaysWhatTheProgramDoesItsOptionsAndWhereTheManualIs) {
    const QString usage = UsageText();
    EXPECT_TRUE(usage.startsWith("Usage: soundcard-fft [options]\n")) << usage.toStdString();
    EXPECT_TRUE(usage.contains("spectrum analyser"));
    EXPECT_TRUE(usage.contains(QRegularExpression("\n  -h, --help +Show this help and exit.\n")));
    EXPECT_TRUE(
        usage.contains(QRegularExpression("\n  -v, --version +Show the version and exit.\n")));
    EXPECT_TRUE(usage.contains("soundcard-fft(1)"));
    EXPECT_TRUE(usage.endsWith('\n'));
    // Qt's options are mentioned once, not listed one by one.
    EXPECT_FALSE(usage.contains("platformpluginpath"));
    EXPECT_FALSE(usage.contains("--display"));
    for (const QString& line : usage.split('\n')) {
        EXPECT_LE(line.size(), 80) << line.toStdString();
    }
}

TEST(CommandLine, VersionIsTheProgramsNameAndVersion) {
    EXPECT_TRUE(VersionText().contains(QRegularExpression("^soundcard-fft \\d+\\.\\d+\\.\\d+\n$")))
        << VersionText().toStdString();
}
