#!/usr/bin/env bash
# The built program as a command: --help, --version, mistakes, the lack of
# a display, and a display or platform that cannot be used, all without any
# display; then Qt's own -platform option standing in for one.
#
# Usage: command-line.sh PROGRAM VERSION
set -euo pipefail

program=$1 version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-command-line.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs the program with no display and no sound server to reach; leaves its
# status in $status and its output in $work/out and $work/err.
run() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PULSE_SERVER \
        HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_CLIENTCONFIG="$work/client.conf" \
        "$@" >"$work/out" 2>"$work/err" || status=$?
}
mkdir -p "$work/home"
mkdir -m 700 "$work/run"
printf 'autospawn = no\n' >"$work/client.conf"

expect() { # what expected-status expected-stdout-file expected-stderr-file
    local what=$1
    [ "$status" -eq "$2" ] || fail "$what: status $status, not $2"
    cmp -s "$work/out" "$3" || fail "$what: stdout differs: $(head -c 300 "$work/out")"
    cmp -s "$work/err" "$4" || fail "$what: stderr differs: $(head -c 300 "$work/err")"
}

# --help: the usage on stdout, status 0; -h is the same.
run "$program" --help
cp "$work/out" "$work/usage"
expect "--help" 0 "$work/usage" /dev/null
head -n 1 "$work/usage" | grep -qx 'Usage: soundcard-fft \[options\]' ||
    fail "--help: the first line is not the usage line"
for wanted in '--help' '--version' 'soundcard-fft(1)'; do
    grep -qF -- "$wanted" "$work/usage" || fail "--help does not mention $wanted"
done
run "$program" -h
expect "-h" 0 "$work/usage" /dev/null

# --version: the name and the project's version, status 0; -v is the same.
printf 'soundcard-fft %s\n' "$version" >"$work/version"
run "$program" --version
expect "--version" 0 "$work/version" /dev/null
run "$program" -v
expect "-v" 0 "$work/version" /dev/null

# A mistake: one line naming it, then the usage, on stderr; status 2.
mistake() { # first-line arguments...
    local first=$1
    shift
    { printf 'soundcard-fft: %s\n' "$first"; cat "$work/usage"; } >"$work/expected-err"
    run "$program" "$@"
    expect "$*" 2 /dev/null "$work/expected-err"
}
mistake "Unknown option 'bogus'." --bogus
mistake "Unknown option 'bogus'." --help --bogus
mistake "Unexpected argument 'input.wav'." input.wav
mistake "Missing value after '-platform'." -platform

# Nothing asked and no display: say so plainly, status 1.
run "$program"
printf 'soundcard-fft: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n' \
    >"$work/no-display"
expect "no display" 1 /dev/null "$work/no-display"

# A display or platform that cannot be used: one line that names it, status
# 1, and no abort (Qt's own answer is 134, with a core dump).
x_display=77 # an X display that no server serves
while [ -e "/tmp/.X11-unix/X$x_display" ] || [ -e "/tmp/.X$x_display-lock" ]; do
    x_display=$((x_display + 1))
done
unusable() { # what expected-first-words arguments...
    local what=$1 words=$2
    shift 2
    run "$@"
    [ "$status" -eq 1 ] || fail "$what: status $status, not 1"
    [ -s "$work/out" ] && fail "$what: wrote to stdout: $(head -c 300 "$work/out")"
    [ "$(wc -l <"$work/err")" -eq 1 ] && head -n 1 "$work/err" | grep -qF -- "$words" ||
        fail "$what: stderr is not the one line \"$words...\": $(head -c 600 "$work/err")"
}
unusable "DISPLAY=:$x_display" \
    "soundcard-fft: cannot open the window: no connection to the X display \":$x_display\"." \
    env DISPLAY=":$x_display" "$program"
unusable "-display :$x_display" \
    "soundcard-fft: cannot open the window: no connection to the X display \":$x_display\"." \
    "$program" -display ":$x_display"
unusable "-platform nosuch" \
    "soundcard-fft: cannot open the window: there is no platform \"nosuch\" (available: " \
    "$program" -platform nosuch
grep -q 'available: .*offscreen.*)\.$' "$work/err" ||
    fail "-platform nosuch: the available platforms are not listed: $(cat "$work/err")"
unusable "a Wayland display that is not there" \
    "soundcard-fft: cannot open the window: no connection to the Wayland display \"nosuch-0\"." \
    env QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nosuch-0 "$program"
unusable "QT_QPA_PLATFORM=xcb without DISPLAY" \
    "soundcard-fft: cannot open the window: no X display is named (DISPLAY is not set)." \
    env QT_QPA_PLATFORM=xcb "$program"
# Platforms tried in turn: each one's failure is named.
unusable "QT_QPA_PLATFORM=\"wayland;xcb\"" \
    "soundcard-fft: cannot open the window: no connection to the Wayland display \"wayland-0\"; no connection to the X display \":$x_display\"." \
    env QT_QPA_PLATFORM="wayland;xcb" DISPLAY=":$x_display" "$program"

# Ending there waits for the search for a sound server and sound cards,
# which runs meanwhile: a process ended in the middle of the sound cards'
# probe can leave a lock that the audio libraries share between processes
# taken for good. A server that accepts and never answers holds the search
# for the whole of its 2 s bound.
perl -MIO::Socket::UNIX -e '
    my $s = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 5) or die;
    my @kept; while (my $c = $s->accept) { push @kept, $c }' "$work/silent-server" &
silent_pid=$!
for _ in $(seq 50); do [ -S "$work/silent-server" ] && break; sleep 0.1; done
started=$(date +%s%N)
unusable "DISPLAY=:$x_display while the sound server does not answer" \
    "soundcard-fft: cannot open the window: no connection to the X display \":$x_display\"." \
    env PULSE_SERVER="unix:$work/silent-server" DISPLAY=":$x_display" "$program"
took_ms=$((($(date +%s%N) - started) / 1000000))
kill "$silent_pid" 2>/dev/null || true
[ "$took_ms" -ge 1900 ] ||
    fail "an unusable display ended the program ${took_ms} ms after its start, in the middle of its search for a sound server"

# Qt's -platform option names a display of its own: the program starts, and
# with Qt's -style and -reverse beside it, runs until it is stopped.
run timeout 5 "$program" -platform offscreen -style fusion -reverse
[ "$status" -eq 124 ] || fail "-platform offscreen: ended with status $status instead of running"
grep -q 'no display' "$work/err" && fail "-platform offscreen: reported no display"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "PASS: command line"
