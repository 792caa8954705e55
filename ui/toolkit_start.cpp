#include "ui/toolkit_start.h"

#include "capture/capture_host.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// What the toolkit reported while it started.
struct ToolkitMessage {
    QtMsgType type;
    QString category;
    QString text;
};

QString Quoted(const QString& text) {
    return '"' + text + '"';
}

// Whether the toolkit said it could not connect to an X display: xcb's
// failure to load says nothing of why (a library it needs may be missing).
bool NoXConnection(const std::vector<ToolkitMessage>& reported) {
    return std::any_of(reported.begin(), reported.end(), [](const ToolkitMessage& message) {
        return message.category == "qt.qpa.xcb" &&
               message.text.startsWith("could not connect to display");
    });
}

// The toolkit's own words for why xcb did not start, when it gave any.
QString XcbReason(const std::vector<ToolkitMessage>& reported) {
    for (const ToolkitMessage& message : reported) {
        if (message.category == "qt.qpa.xcb") {
            return message.text.section('\n', 0, 0);
        }
    }
    return {};
}

// Why the toolkit could not use one platform, from its own report of it.
QString PlatformFailure(const ToolkitMessage& message, const std::vector<ToolkitMessage>& reported,
                        const DisplayNames& names, const QString& available) {
    static const QRegularExpression platformIn(R"re(platform plugin "([^"]*)")re");
    const QRegularExpressionMatch match = platformIn.match(message.text);
    if (message.category != "qt.qpa.plugin" || !match.hasMatch()) {
        return {};
    }
    const QString platform = match.captured(1);
    if (message.text.startsWith("Could not find")) {
        return "there is no platform " + Quoted(platform) +
               (available.isEmpty() ? QString() : " (available: " + available + ")");
    }
    if (platform == "xcb") {
        const QString display =
            names.displayOption.isEmpty() ? names.x11Display : names.displayOption;
        if (display.isEmpty()) {
            return "no X display is named (DISPLAY is not set)";
        }
        if (NoXConnection(reported)) {
            return "no connection to the X display " + Quoted(display);
        }
        const QString reason = XcbReason(reported);
        return "the platform \"xcb\" did not start on the X display " + Quoted(display) +
               (reason.isEmpty() ? QString() : " (" + reason + ")");
    }
    if (platform.startsWith("wayland")) {
        // libwayland's own default when WAYLAND_DISPLAY is not set.
        const QString display =
            names.waylandDisplay.isEmpty() ? QString("wayland-0") : names.waylandDisplay;
        return "no connection to the Wayland display " + Quoted(display);
    }
    return "the platform " + Quoted(platform) + " did not start";
}

// The one line, with the program's name and a newline, that names the
// display or platform which could not be used, from what the toolkit
// reported before it gave up.
QString ToolkitFailureText(const std::vector<ToolkitMessage>& reported, const DisplayNames& names) {
    // The toolkit's last word lists the platforms it has.
    static const QRegularExpression availableIn(R"(Available platform plugins are: ([^\n]*)\.)");
    QString available;
    for (const ToolkitMessage& message : reported) {
        const QRegularExpressionMatch match = availableIn.match(message.text);
        if (match.hasMatch()) {
            available = match.captured(1);
        }
    }
    // A list of platforms (QT_QPA_PLATFORM="wayland;xcb") is tried in turn:
    // each failure is named.
    QStringList failures;
    for (const ToolkitMessage& message : reported) {
        const QString failure = PlatformFailure(message, reported, names, available);
        if (!failure.isEmpty()) {
            failures << failure;
        }
    }
    if (failures.isEmpty()) {
        const QString last =
            reported.empty() ? QString() : reported.back().text.section('\n', 0, 0);
        failures << "the window system could not be used" +
                        (last.isEmpty() ? QString() : " (" + last + ")");
    }
    return "soundcard-fft: cannot open the window: " + failures.join("; ") + ".\n";
}

// Qt's message handler is a plain function, so what it collects has to be
// reachable from one: the start-up's collection, for as long as
// StartToolkit constructs the application and no longer.
struct StartUpReport {
    DisplayNames names;
    std::function<void()> beforeEnding;
    std::mutex lock; // the toolkit may report from any thread
    std::vector<ToolkitMessage> messages;
};
StartUpReport* startUpReport = nullptr;

void CollectStartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    StartUpReport& report = *startUpReport;
    std::vector<ToolkitMessage> reported;
    {
        std::lock_guard hold(report.lock);
        report.messages.push_back(
            {type, QString::fromUtf8(context.category != nullptr ? context.category : ""), text});
        if (type != QtFatalMsg) {
            return;
        }
        reported = report.messages;
    }
    // The toolkit aborts once this returns; end with the program's own
    // message and status instead, before it does.
    const QByteArray failure = ToolkitFailureText(reported, report.names).toLocal8Bit();
    report.beforeEnding();
    std::fputs(failure.constData(), stderr);
    std::fflush(stderr);
    std::_Exit(static_cast<int>(ExitStatus::Failure));
}

} // namespace

std::unique_ptr<QApplication> StartToolkit(int& argc, char** argv, const DisplayNames& names,
                                           const std::function<void()>& beforeEnding) {
    StartUpReport report{names, beforeEnding, {}, {}};
    startUpReport = &report;
    const QtMessageHandler previous = qInstallMessageHandler(&CollectStartUpMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    startUpReport = nullptr;
    // It started after all: what it said on the way goes out as it would
    // have.
    for (const ToolkitMessage& message : report.messages) {
        const QByteArray category = message.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        qt_message_output(message.type, context, message.text);
    }
    return app;
}
