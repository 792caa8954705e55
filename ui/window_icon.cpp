#include "ui/window_icon.h"

#include <QString>

QIcon WindowIcon() {
    // The resource lives in a static library: nothing else refers to it, so
    // it has to be registered by hand.
    Q_INIT_RESOURCE(ui_icons);
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/soundcard-fft-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
