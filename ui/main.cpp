// soundcard-fft: a real-time audio spectrum analyser.
#include "capture/wave_in_choice.h"
#include "ui/command_line.h"
#include "ui/form1.h"
#include "ui/toolkit_start.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Without any display the toolkit would abort with a long message about
// platform plugins; say plainly what is missing instead.
bool EnvironmentNamesDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

QString Environment(const char* name) {
    return QString::fromLocal8Bit(std::getenv(name));
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// std::_Exit skips LeakSanitizer's check at exit, so a sanitizer build
// checks here instead: a leak is reported and fails the exit status, while
// everything the window and the toolkit still hold stays reachable.
void CheckForLeaks() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = ReadCommandLine(ArgumentsOf(argc, argv));
    switch (line.request) {
    case CommandLine::Request::Mistake:
        Print(stderr, "soundcard-fft: " + line.mistake + "\n" + UsageText());
        return kCommandLineMistake;
    case CommandLine::Request::Help:
        Print(stdout, UsageText());
        return 0;
    case CommandLine::Request::Version:
        Print(stdout, VersionText());
        return 0;
    case CommandLine::Request::Run:
        break;
    }
    if (!line.namesDisplay && !EnvironmentNamesDisplay()) {
        std::fprintf(stderr, "soundcard-fft: there is no display to open the window on "
                             "(neither DISPLAY nor WAYLAND_DISPLAY is set).\n");
        return static_cast<int>(ExitStatus::Failure);
    }
    // The one wave-input backend of the program: the desktop's sound server
    // where one answers, else the sound cards themselves. Found within a few
    // seconds whatever the server does, so that the window (or the message
    // that there is no input) always comes up. The search runs while the
    // toolkit connects to the display, so a frozen server's wait and the
    // toolkit's start-up overlap instead of adding up.
    std::future<std::unique_ptr<WaveIn>> choice =
        std::async(std::launch::async, [] { return ChooseWaveIn(); });

    // Qt takes its own options (-platform, -style, ...) out of argv here.
    // A display or platform that cannot be used ends the program here, but
    // only once the search is over (it is bounded): ending the process in
    // the middle of the sound cards' probe can leave a lock that the audio
    // libraries share between processes taken for good (JACK's metadata
    // database), and every later client of theirs, of any program, hangs.
    const std::unique_ptr<QApplication> app = StartToolkit(
        argc, argv, {line.displayOption, Environment("DISPLAY"), Environment("WAYLAND_DISPLAY")},
        [&choice] { choice.wait(); });
    QApplication::setApplicationName("soundcard-fft");
    // Lets Wayland compositors match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName("org.soundcardfft.SoundcardFFT");

    const std::unique_ptr<WaveIn> waveIn = choice.get();

    // Ending "at once" must also work from a handler deep inside nested
    // event pumps, where leaving the event loop would not return.
    Form1 window(*waveIn, [](ExitStatus status) {
        std::fflush(stdout);
        std::fflush(stderr);
        CheckForLeaks();
        std::_Exit(static_cast<int>(status));
    });
    window.Form1_Load();
    window.show();
    return QApplication::exec();
}
