# Steps that every end-to-end script shares; source it.
#
# The caller first calls e2e_clean_up_on_exit (which also gives it
# `fail MESSAGE`), then starts the private X server with e2e_start_xvfb, or
# the private Wayland compositor with e2e_start_sway, before the other steps.

# The limits a script holds the program to, chosen in this one place by
# what the build under test checks: SFFT_CHECKS_REAL_TIME, which the build
# sets for every end-to-end test (1 when unset, as for a script run by hand
# on the normal build).
#   e2e_ping_limit_ms   the longest a window manager's ping may wait for its
#                       answer: a desktop offers to kill a window that leaves
#                       it unanswered for a few seconds.
#   e2e_close_limit_ms  the longest from a window-manager close to the
#                       program's end: a title bar's close takes effect at once.
# Both leave room for a machine twice as busy as usual. A sanitizer build
# (Debug) analyses and draws a block of 65536 about ten times slower, which
# on a busy machine delays a ping by up to a second, and checks the whole
# heap for leaks on its way out, which alone takes 1-2.7 s there.
case ${SFFT_CHECKS_REAL_TIME:-1} in
1) e2e_ping_limit_ms=1000 e2e_close_limit_ms=1000 ;;
0) e2e_ping_limit_ms=3000 e2e_close_limit_ms=5000 ;;
*)
    echo "SFFT_CHECKS_REAL_TIME is \"$SFFT_CHECKS_REAL_TIME\"; it must be 1 or 0" >&2
    exit 2
    ;;
esac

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
# (app_pid) and the private X server (xvfb_pid) or compositor (sway_pid) are
# stopped; if the script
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
    if [ -n "${sway_pid:-}" ]; then
        kill -TERM "$sway_pid" 2>/dev/null || true
        e2e_wait_gone "$sway_pid" 5 || kill -KILL "$sway_pid" 2>/dev/null || true
    fi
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
    if [ -n "${sway_pid:-}" ]; then
        grim "$e2e_out/$e2e_name-failure.png" 2>/dev/null || true
    else
        import -window root "$e2e_out/$e2e_name-failure.png" 2>/dev/null || true
    fi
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

    # Once the window is mapped, what is typed and clicked into it waits in
    # its queue: the program fills its lists before it shows the window,
    # and with no window manager nothing moves the window afterwards.
    wid=$(e2e_wait_window 20 '^Testing Soundcard FFT etc$') || fail "the window did not appear"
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

# ---------------------------------------------------------------------------
# Native Wayland: a private headless sway.

# The desktop id by which the compositor knows the program's windows.
e2e_app_id=org.soundcardfft.SoundcardFFT

# Starts a private sway with one 1024 x 768 output, software rendering and
# no input devices, in XDG_RUNTIME_DIR (which must be private to the test),
# and points the Wayland clients started here at it: WAYLAND_DISPLAY,
# SWAYSOCK, and QT_QPA_PLATFORM=wayland with the fonts and sizes at exactly
# 96 dpi. Sets sway_pid; the clean-up stops it. sway refuses to run as root.
# Usage: e2e_start_sway WORK-DIR
e2e_start_sway() {
    local work=$1
    [ "$(id -u)" -ne 0 ] || fail "sway does not run as root"
    printf '%s\n' 'output HEADLESS-1 resolution 1024x768' 'xwayland disable' >"$work/sway.conf"
    unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    sway_pid=$!
    export SWAYSOCK=$XDG_RUNTIME_DIR/sway-ipc.$(id -u).$sway_pid.sock
    local i socket
    for i in $(seq 200); do
        kill -0 "$sway_pid" 2>/dev/null || break
        socket=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
        if [ -n "$socket" ] && swaymsg -t get_version >/dev/null 2>&1; then
            export WAYLAND_DISPLAY=${socket##*/}
            export QT_QPA_PLATFORM=wayland QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96
            return 0
        fi
        sleep 0.1
    done
    tail -n 20 "$work/sway.log" >&2 || true
    fail "sway did not start"
}

# Prints, one JSON object a line, every window the compositor shows:
# con_id, name (the title), app_id, pid, focused, and the client area's
# place and size on the screen (x, y, width, height).
e2e_sway_windows() {
    swaymsg -t get_tree | jq -c '
        recurse(.nodes[]?, .floating_nodes[]?)
        | select((.type == "con" or .type == "floating_con") and .pid != null)
        | {con_id: .id, name, app_id, pid, focused,
           x: (.rect.x + .window_rect.x), y: (.rect.y + .window_rect.y),
           width: .window_rect.width, height: .window_rect.height}'
}

# Prints the window (as e2e_sway_windows does) whose title is exactly TITLE,
# looking every 50 ms for up to SECONDS; returns 1 if none came.
# Usage: e2e_wait_sway_window SECONDS TITLE
e2e_wait_sway_window() {
    local i found
    for i in $(seq $(($1 * 20))); do
        found=$(e2e_sway_windows | jq -c --arg t "$2" 'select(.name == $t)' | head -n 1)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Types keys into the window with sway's container id CON-ID through a
# virtual keyboard (wtype, whose arguments follow). A headless seat has no
# keyboard of its own, and a window takes the keyboard focus only while one
# exists: wtype first waits DELAY ms, within which its keyboard appears and
# the window is focused, and then types. Fails if that focus step did not
# finish in time.
# Usage: e2e_sway_keys CON-ID DELAY-MS WTYPE-ARGS...
e2e_sway_keys() {
    local con_id=$1 delay_ms=$2 started i focused=0 wtype_pid took_ms
    shift 2
    started=$(date +%s%N)
    wtype -s "$delay_ms" -d 100 "$@" &
    wtype_pid=$!
    for i in $(seq $((delay_ms / 50))); do
        if swaymsg -t get_inputs | jq -e 'any(.[]; .type == "keyboard")' >/dev/null &&
            swaymsg "[con_id=$con_id] focus" >/dev/null 2>&1 &&
            e2e_sway_windows | jq -e --argjson id "$con_id" \
                'select(.con_id == $id and .focused)' >/dev/null; then
            focused=1
            break
        fi
        sleep 0.05
    done
    took_ms=$((($(date +%s%N) - started) / 1000000))
    wait "$wtype_pid" || fail "wtype failed"
    [ "$focused" -eq 1 ] || fail "the window did not take the keyboard focus"
    [ "$took_ms" -lt "$delay_ms" ] ||
        fail "focusing the window took $took_ms ms, longer than wtype waited ($delay_ms ms)"
}
