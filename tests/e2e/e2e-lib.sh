# Steps that every end-to-end script shares; source it.
#
# The caller first calls e2e_clean_up_on_exit (which also gives it
# `fail MESSAGE`), then starts the private X server with e2e_start_xvfb
# before the other steps.

# X client libraries (libxkbcommon-x11 among them) strndup() names that are
# not NUL-terminated, which is allowed; ASan's strict string checks read
# such a name up to a NUL that is not there and report an overflow inside
# the toolkit's start-up. Every other check stays on.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

# Third-party leaks that a sanitizer build reports are listed, each with its
# reason, in the suppressions file; it applies whoever runs the test.
case ${LSAN_OPTIONS:-} in
*suppressions=*) ;;
*)
    LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    export LSAN_OPTIONS
    ;;
esac

# Makes the script end cleanly however it ends. On exit the program
# (app_pid) and the private X server (xvfb_pid) are stopped; if the script
# failed, the end of the program's output (WORK/app.log) is shown; the
# script's own `e2e_report STATUS` runs if it defines one; WORK is removed.
# NAME names the screenshot that `fail` leaves in OUT.
# Usage: e2e_clean_up_on_exit WORK OUT NAME
e2e_clean_up_on_exit() {
    e2e_work=$1 e2e_out=$2 e2e_name=$3
    trap e2e_clean_up EXIT
    trap 'exit 130' INT TERM
}

e2e_clean_up() {
    local rc=$?
    [ -n "${app_pid:-}" ] && kill -KILL "$app_pid" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill -TERM "$xvfb_pid" 2>/dev/null || true
    if [ "$rc" -ne 0 ] && [ -f "$e2e_work/app.log" ]; then
        echo "--- program output (last lines) ---" >&2
        tail -n 40 "$e2e_work/app.log" >&2 || true
    fi
    if declare -F e2e_report >/dev/null; then
        e2e_report "$rc" || true
    fi
    rm -rf "$e2e_work"
    exit "$rc"
}

# Reports MESSAGE, keeps a screenshot of the whole screen, and exits 1.
fail() {
    echo "FAIL: $*" >&2
    import -window root "$e2e_out/$e2e_name-failure.png" 2>/dev/null || true
    exit 1
}

# Starts a private X server on a free display number and points DISPLAY at
# it, with the window's fonts and sizes at exactly 96 dpi. Sets xvfb_pid;
# the caller stops it.
# Usage: e2e_start_xvfb WORK-DIR
e2e_start_xvfb() {
    local work=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    local i
    for i in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    export QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96
}

# Starts PROGRAM with its output in LOG, waits for its window, runs the
# optional BEFORE-START command on the idle window, and presses Start so
# that the program records the private audio server's tone.
# Sets app_pid, wid (the window's X id) and wx, wy (its place on the screen).
#
# Usage: e2e_start_recording PROGRAM LOG [BEFORE-START...]
e2e_start_recording() {
    local program=$1 log=$2
    shift 2

    "$program" >"$log" 2>&1 &
    app_pid=$!

    wid=$(timeout 20 xdotool search --sync --name '^Testing Soundcard FFT etc$' | head -n 1) ||
        fail "the window did not appear"
    # Let the window map and settle before clicking into it.
    sleep 1
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$wid")" # sets X and Y
    wx=$X wy=$Y

    if [ $# -gt 0 ]; then
        "$@"
    fi

    # The server's default source, first in DeviceBox, is silent: choose the
    # monitor of the sink that plays the tone, by the name the list shows.
    # DeviceBox is 249 x 24 at (424, 528); its text can be typed.
    xdotool mousemove --window "$wid" 500 540 click 1 key ctrl+a
    xdotool type --delay 20 "$SFFT_TONE_SOURCE_DESC"
    xdotool key Return

    # Start is 169 x 30 at (248, 520) in the client area.
    xdotool mousemove --window "$wid" 332 535 click 1
}

# Chooses the transform size POINTS in the FFTSize list of the window wid.
# FFTSize's items are 64 .. 65536 from the top; it is 49 x 147 at (576, 120).
# Usage: e2e_choose_size POINTS
e2e_choose_size() {
    local index=0 n=64
    while [ "$n" -lt "$1" ]; do
        n=$((n * 2))
        index=$((index + 1))
    done
    xdotool mousemove --window "$wid" 600 130 click 1 key Home
    for _ in $(seq "$index"); do
        xdotool key Down
    done
}

# Waits up to SECONDS for PID to end; fails (returns 1) if it is still there.
# Usage: e2e_wait_gone PID SECONDS
e2e_wait_gone() {
    local i
    for i in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Prints every sanitizer report in LOG; returns 1 if there is one.
# Usage: e2e_sanitizer_reports LOG
e2e_sanitizer_reports() {
    ! grep -E -A 20 '(Address|Leak|UndefinedBehavior|Thread|Memory)Sanitizer|runtime error: ' "$1"
}

# Prints the id of the first visible window whose name matches the regular
# expression NAME, looking every 50 ms for up to SECONDS; returns 1 if none
# came. Where the time a window takes matters: `xdotool search --sync` looks
# only twice a second and so adds up to half a second to what it sees.
# Usage: e2e_wait_window SECONDS NAME
e2e_wait_window() {
    local i found
    for i in $(seq $(($1 * 20))); do
        if found=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -n 1) &&
            [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.05
    done
    return 1
}
