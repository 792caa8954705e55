// soundcard-fft: a real-time audio spectrum analyser.
#include "capture/portaudio_wave_in.h"
#include "ui/form1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Without any display the toolkit would abort with a long message about
// platform plugins; say plainly what is missing instead.
bool HasDisplayToOpen() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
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
    if (!HasDisplayToOpen()) {
        std::fprintf(stderr, "soundcard-fft: there is no display to open the window on "
                             "(neither DISPLAY nor WAYLAND_DISPLAY is set).\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("soundcard-fft");
    // Lets Wayland compositors match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName("org.soundcardfft.SoundcardFFT");

    // The one wave-input backend of the program: the sound card through
    // PortAudio.
    PortAudioWaveIn waveIn;

    // Ending "at once" must also work from a handler deep inside nested
    // event pumps, where leaving the event loop would not return.
    Form1 window(waveIn, [] {
        std::fflush(stdout);
        std::fflush(stderr);
        CheckForLeaks();
        std::_Exit(0);
    });
    window.Form1_Load();
    window.show();
    return QApplication::exec();
}
