// Looks at a running program's X11 window the way a desktop and a user's
// eye do, and times how soon the window answers:
//
//   window-probe protocols WINDOW
//       Prints the atoms in the window's WM_PROTOCOLS. Status 0 when
//       _NET_WM_PING is among them (a window manager pings only such a
//       window), 1 when it is not.
//
//   window-probe ping WINDOW SECONDS [PERIOD-MS [GRACE-S]]
//       Sends the window manager's ping (_NET_WM_PING) every PERIOD-MS (200)
//       for SECONDS, then waits up to GRACE-S (10) more for the answers still
//       out. Prints each ping's wait for its answer, then one line
//           longest: MS ms, pings: K, unanswered: U
//       where an unanswered ping counts with the time it was given. Status 0
//       whatever the waits were; 2 on a usage or X error.
//
//   window-probe trace-top WINDOW X Y W H
//       Prints the topmost row of black pixels in the area (a plot's trace),
//       counted from the area's top; H when the area holds no black.
//
//   window-probe wait-trace WINDOW X Y W H above|below ROW TIMEOUT-S [COMMAND...]
//       Runs COMMAND (if given) and, from the moment it returns, reads the
//       area from the screen every 2 ms until its topmost black row is
//       above ROW (row < ROW), or no longer above it. Prints the time in ms.
//       Status 1 if that did not happen within TIMEOUT-S.
//
//   window-probe expose WINDOW X Y W H HOLD-MS TIMEOUT-S
//       Grabs the area from the screen, covers it with a window of its own
//       (a colour the program never draws), holds it covered for HOLD-MS,
//       uncovers it, and from that moment reads the area every 2 ms until
//       its pixels equal the grab again. Prints the time in ms. Status 1 if
//       the area was not whole again within TIMEOUT-S.
//
// Areas are in the window's own pixel coordinates. Pixels are read from the
// root window, that is from what the screen shows, not from the program's
// own buffers. Times are taken with the monotonic clock.
//
// How the ping is answered (Qt's xcb plugin, like most toolkits): the same
// client message goes back to the root window with the event mask
// StructureNotify | SubstructureRedirect. The probe selects StructureNotify
// on the root; selecting SubstructureRedirect would make it the window
// manager.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kPollMs = 2;

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void SleepMs(double ms) {
    if (ms <= 0) {
        return;
    }
    timespec t{};
    t.tv_sec = static_cast<time_t>(ms / 1e3);
    t.tv_nsec = static_cast<long>((ms - static_cast<double>(t.tv_sec) * 1e3) * 1e6);
    nanosleep(&t, nullptr);
}

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "window-probe: %s\n", what);
    std::exit(2);
}

// A window that goes away while it is probed is an X error; report it
// rather than let Xlib end the process with its own text.
int OnXError(Display* display, XErrorEvent* error) {
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "window-probe: X error: %s (request %d)\n", text, error->request_code);
    std::exit(2);
}

struct Area {
    int x = 0, y = 0, w = 0, h = 0; // in the window's coordinates
    int rootX = 0, rootY = 0;       // its top-left corner on the screen
};

struct Probe {
    Display* display = nullptr;
    Window root = 0;
    Window window = 0;
};

Probe Open(const char* windowId) {
    Probe p;
    p.display = XOpenDisplay(nullptr);
    if (p.display == nullptr) {
        Die("cannot open the X display");
    }
    XSetErrorHandler(OnXError);
    p.root = DefaultRootWindow(p.display);
    char* end = nullptr;
    p.window = std::strtoul(windowId, &end, 0);
    if (end == windowId || *end != '\0' || p.window == 0) {
        Die("WINDOW must be a window id");
    }
    return p;
}

int IntArg(const char* text, const char* name) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) {
        std::fprintf(stderr, "window-probe: %s must be a whole number, not \"%s\"\n", name, text);
        std::exit(2);
    }
    return static_cast<int>(value);
}

double NumberArg(const char* text, const char* name) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0) {
        std::fprintf(stderr, "window-probe: %s must be a number, not \"%s\"\n", name, text);
        std::exit(2);
    }
    return value;
}

Area AreaArgs(const Probe& p, char** args) {
    Area a;
    a.x = IntArg(args[0], "X");
    a.y = IntArg(args[1], "Y");
    a.w = IntArg(args[2], "W");
    a.h = IntArg(args[3], "H");
    if (a.w == 0 || a.h == 0) {
        Die("the area must not be empty");
    }
    Window child = 0;
    XTranslateCoordinates(p.display, p.window, p.root, a.x, a.y, &a.rootX, &a.rootY, &child);
    return a;
}

// The area as the screen shows it: rows of 0xRRGGBB.
std::vector<unsigned long> Grab(const Probe& p, const Area& a) {
    XImage* image = XGetImage(p.display, p.root, a.rootX, a.rootY, a.w, a.h, AllPlanes, ZPixmap);
    if (image == nullptr) {
        Die("cannot read the screen");
    }
    std::vector<unsigned long> pixels(static_cast<std::size_t>(a.w) * a.h);
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            pixels[static_cast<std::size_t>(y) * a.w + x] = XGetPixel(image, x, y) & 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    return pixels;
}

int TraceTop(const std::vector<unsigned long>& pixels, const Area& a) {
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            if (pixels[static_cast<std::size_t>(y) * a.w + x] == 0) {
                return y;
            }
        }
    }
    return a.h;
}

// ---------------------------------------------------------------------------

int Protocols(char** args) {
    Probe p = Open(args[0]);
    Atom* atoms = nullptr;
    int count = 0;
    const Atom ping = XInternAtom(p.display, "_NET_WM_PING", False);
    bool hasPing = false;
    if (XGetWMProtocols(p.display, p.window, &atoms, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            char* name = XGetAtomName(p.display, atoms[i]);
            std::printf("%s\n", name);
            XFree(name);
            hasPing = hasPing || atoms[i] == ping;
        }
        XFree(atoms);
    }
    XCloseDisplay(p.display);
    return hasPing ? 0 : 1;
}

int Ping(int argc, char** args) {
    Probe p = Open(args[0]);
    const double seconds = NumberArg(args[1], "SECONDS");
    const double periodMs = argc > 2 ? NumberArg(args[2], "PERIOD-MS") : 200.0;
    const double graceMs = (argc > 3 ? NumberArg(args[3], "GRACE-S") : 10.0) * 1e3;
    if (periodMs < 1) {
        Die("PERIOD-MS must be at least 1");
    }
    const Atom protocols = XInternAtom(p.display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(p.display, "_NET_WM_PING", False);
    XSelectInput(p.display, p.root, StructureNotifyMask);
    XSync(p.display, False);

    struct Sent {
        double at = 0;
        double waitMs = -1; // -1 while unanswered
    };
    std::vector<Sent> sent;
    const double start = NowMs();
    const double stopSending = start + seconds * 1e3;
    double nextSend = start;
    std::size_t outstanding = 0;
    double lastSend = start;

    for (;;) {
        const double now = NowMs();
        if (now >= nextSend && now < stopSending) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = p.window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            // The ping's number stands where a window manager puts its
            // timestamp; the answer carries it back unchanged.
            event.xclient.data.l[1] = static_cast<long>(sent.size() + 1);
            event.xclient.data.l[2] = static_cast<long>(p.window);
            XSendEvent(p.display, p.window, False, NoEventMask, &event);
            XFlush(p.display);
            sent.push_back({NowMs(), -1});
            lastSend = sent.back().at;
            ++outstanding;
            nextSend += periodMs;
        }
        if (NowMs() >= stopSending && (outstanding == 0 || NowMs() >= lastSend + graceMs)) {
            break;
        }
        while (XPending(p.display) > 0) {
            XEvent event{};
            XNextEvent(p.display, &event);
            const double at = NowMs();
            if (event.type != ClientMessage || event.xclient.message_type != protocols ||
                static_cast<Atom>(event.xclient.data.l[0]) != ping ||
                static_cast<Window>(event.xclient.data.l[2]) != p.window) {
                continue;
            }
            const unsigned long number = static_cast<unsigned long>(event.xclient.data.l[1]);
            if (number >= 1 && number <= sent.size() && sent[number - 1].waitMs < 0) {
                sent[number - 1].waitMs = at - sent[number - 1].at;
                --outstanding;
            }
        }
        const double until = NowMs() < stopSending ? nextSend : lastSend + graceMs;
        pollfd fd{ConnectionNumber(p.display), POLLIN, 0};
        const double waitMs = until - NowMs();
        poll(&fd, 1, waitMs > 0 ? static_cast<int>(waitMs) + 1 : 0);
    }

    const double end = NowMs();
    double longest = 0;
    int unanswered = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const double at = (sent[i].at - start) / 1e3;
        if (sent[i].waitMs >= 0) {
            std::printf("ping %zu at %.1f s: answered after %.1f ms\n", i + 1, at, sent[i].waitMs);
            longest = std::max(longest, sent[i].waitMs);
        } else {
            const double given = end - sent[i].at;
            std::printf("ping %zu at %.1f s: no answer within %.1f ms\n", i + 1, at, given);
            longest = std::max(longest, given);
            ++unanswered;
        }
    }
    std::printf("longest: %.1f ms, pings: %zu, unanswered: %d\n", longest, sent.size(), unanswered);
    XCloseDisplay(p.display);
    return 0;
}

int TraceTopOnce(char** args) {
    Probe p = Open(args[0]);
    const Area a = AreaArgs(p, args + 1);
    std::printf("%d\n", TraceTop(Grab(p, a), a));
    XCloseDisplay(p.display);
    return 0;
}

// Runs a command to its end; false if it could not run or failed.
bool Run(char** command) {
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int WaitTrace(int argc, char** args) {
    Probe p = Open(args[0]);
    const Area a = AreaArgs(p, args + 1);
    const std::string direction = args[5];
    if (direction != "above" && direction != "below") {
        Die("the direction must be \"above\" or \"below\"");
    }
    const bool wantAbove = direction == "above";
    const int row = IntArg(args[6], "ROW");
    const double timeoutMs = NumberArg(args[7], "TIMEOUT-S") * 1e3;
    if (argc > 8 && !Run(args + 8)) {
        std::fprintf(stderr, "window-probe: the command %s failed\n", args[8]);
        return 2;
    }
    const double start = NowMs();
    for (;;) {
        const int top = TraceTop(Grab(p, a), a);
        const double elapsed = NowMs() - start;
        if ((top < row) == wantAbove) {
            std::printf("%.1f\n", elapsed);
            XCloseDisplay(p.display);
            return 0;
        }
        if (elapsed > timeoutMs) {
            std::fprintf(stderr, "window-probe: the trace's top stayed at row %d for %.1f s\n", top,
                         elapsed / 1e3);
            XCloseDisplay(p.display);
            return 1;
        }
        SleepMs(kPollMs);
    }
}

int ExposeArea(char** args) {
    Probe p = Open(args[0]);
    const Area a = AreaArgs(p, args + 1);
    const double holdMs = NumberArg(args[5], "HOLD-MS");
    const double timeoutMs = NumberArg(args[6], "TIMEOUT-S") * 1e3;

    const std::vector<unsigned long> whole = Grab(p, a);

    // Magenta: the program draws in black, white, greys and the colour
    // maps' blues, greens and reds, never in this.
    XColor magenta{};
    magenta.red = 0xFFFF;
    magenta.green = 0;
    magenta.blue = 0xFFFF;
    if (XAllocColor(p.display, DefaultColormap(p.display, DefaultScreen(p.display)), &magenta) ==
        0) {
        Die("cannot allocate the covering colour");
    }
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = magenta.pixel;
    const Window cover =
        XCreateWindow(p.display, p.root, a.rootX, a.rootY, static_cast<unsigned>(a.w),
                      static_cast<unsigned>(a.h), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(p.display, cover);
    XSync(p.display, False);

    const unsigned long coverRgb = magenta.pixel & 0xFFFFFF;
    const auto covered = [&] {
        for (const unsigned long pixel : Grab(p, a)) {
            if (pixel != coverRgb) {
                return false;
            }
        }
        return true;
    };
    const double mapped = NowMs();
    while (!covered()) {
        if (NowMs() - mapped > 5000) {
            Die("the covering window did not show within 5 s");
        }
        SleepMs(kPollMs);
    }
    SleepMs(holdMs);

    XUnmapWindow(p.display, cover);
    XSync(p.display, False);
    const double start = NowMs();
    for (;;) {
        const std::vector<unsigned long> now = Grab(p, a);
        const double elapsed = NowMs() - start;
        if (now == whole) {
            std::printf("%.1f\n", elapsed);
            XDestroyWindow(p.display, cover);
            XCloseDisplay(p.display);
            return 0;
        }
        if (elapsed > timeoutMs) {
            std::size_t differ = 0;
            for (std::size_t i = 0; i < now.size(); ++i) {
                differ += now[i] != whole[i] ? 1 : 0;
            }
            std::fprintf(stderr,
                         "window-probe: after %.1f s, %zu of %zu pixels still differ from "
                         "before the cover\n",
                         elapsed / 1e3, differ, now.size());
            XDestroyWindow(p.display, cover);
            XCloseDisplay(p.display);
            return 1;
        }
        SleepMs(kPollMs);
    }
}

void Usage() {
    std::fprintf(stderr, "usage: window-probe protocols WINDOW\n"
                         "       window-probe ping WINDOW SECONDS [PERIOD-MS [GRACE-S]]\n"
                         "       window-probe trace-top WINDOW X Y W H\n"
                         "       window-probe wait-trace WINDOW X Y W H above|below ROW TIMEOUT-S "
                         "[COMMAND...]\n"
                         "       window-probe expose WINDOW X Y W H HOLD-MS TIMEOUT-S\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        Usage();
        return 2;
    }
    const std::string mode = argv[1];
    const int count = argc - 2; // arguments after the mode
    char** args = argv + 2;
    if (mode == "protocols" && count == 1) {
        return Protocols(args);
    }
    if (mode == "ping" && count >= 2 && count <= 4) {
        return Ping(count, args);
    }
    if (mode == "trace-top" && count == 5) {
        return TraceTopOnce(args);
    }
    if (mode == "wait-trace" && count >= 8) {
        return WaitTrace(count, args);
    }
    if (mode == "expose" && count == 7) {
        return ExposeArea(args);
    }
    Usage();
    return 2;
}
