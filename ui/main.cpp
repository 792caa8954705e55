// soundcard-fft: a real-time audio spectrum analyser.
#include "ui/form1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("soundcard-fft");

    // Ending "at once" must also work from a handler deep inside nested
    // event pumps, where leaving the event loop would not return.
    Form1 window([] {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    });
    window.Form1_Load();
    window.show();
    return QApplication::exec();
}
