#!/usr/bin/env bash
# Measures how promptly the real program's window responds while it
# records, as a user and a desktop see it: under Xvfb, recording a private
# sound server's 1000 Hz tone, with the window read from the screen.
#
#   screen  Sound to screen. The tone is switched on at random moments (its
#           playback unmuted with pactl) and timed, from the moment the
#           switch command returns, until the plot's trace at 1000 Hz rises
#           above half the plot's height (50 dB), read from the screen every
#           2 ms; then it is switched off and the plot must drop again before
#           the next onset. 16 onsets at N = 1024 and 8 at N = 8192.
#   ping    The desktop answered. The window manager's ping (_NET_WM_PING)
#           every 200 ms for 20 s while recording at N = 16384 and 65536,
#           and for 5 s on the idle window before Start; the longest wait
#           for an answer.
#   close   From the window manager's close (WM_DELETE_WINDOW) to the end of
#           the process, and its exit status, at N = 65536, at a random
#           moment 3 to 11 s after Start; 3 runs.
#   expose  The plot covered by another window for 1 s during a block at
#           N = 65536, then uncovered; the time until the screen shows the
#           plot exactly as before the cover. The tone is muted, so every
#           frame is the same and whichever paint restores the plot must
#           match the grab exactly; 4 times, at random moments.
#
# Usage: bench/measure-responsiveness.sh [PROGRAM [pulse|pipewire [PART...]]]
#   PROGRAM  the program to measure (build/ui/soundcard-fft)
#   PART     screen, ping, close, expose (all four when none is named)
# The probes come from this tree's build (build/tests/e2e/window-probe and
# close-window), or from the directory SFFT_E2E_TOOLS, so any build of the
# program can be measured with them. A failed run leaves a screenshot in
# build/responsiveness-shots (or SFFT_RESPONSIVE_OUT).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/ui/soundcard-fft}")
server=${2:-pulse}
tools=${SFFT_E2E_TOOLS:-$root/build/tests/e2e}
probe=$tools/window-probe
close_window=$tools/close-window
for tool in "$program" "$probe" "$close_window"; do
    [ -x "$tool" ] || {
        echo "missing $tool (build with the end-to-end tests on)" >&2
        exit 2
    }
done
case $server in
pulse | pipewire) ;;
*)
    echo "the server must be pulse or pipewire, not $server" >&2
    exit 2
    ;;
esac

# The private audio server and its tone come first; this script then runs
# again inside it.
if [ -z "${SFFT_PULSE_PID:-}" ]; then
    export SFFT_TONE_HZ=1000
    exec bash "$root/tests/capture/with-$server-server.sh" bash "$0" "$@"
fi
shift $(($# < 2 ? $# : 2))
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(screen ping close expose)

work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-responsive.XXXXXX")
out=${SFFT_RESPONSIVE_OUT:-$root/build/responsiveness-shots}
mkdir -p "$out"
xvfb_pid="" app_pid=""
source "$root/tests/e2e/e2e-lib.sh"
e2e_clean_up_on_exit "$work" "$out" responsiveness
e2e_start_xvfb "$work"

# The plot's inner area in the window (as shot-check has it) and the strip
# of columns around 1000 Hz, which stands at column round(507 / 4) = 127
# at every N.
plot=(34 10 508 269)
tone_strip=(158 10 7 269)
half_height=134

# The tone's playback stream on the tone sink: muting it switches the tone
# off at the sink, which both servers do within a few milliseconds.
tone_sink=$(pactl list short sinks | awk '$2 == "tone" { print $1 }')
tone_input=$(pactl list short sink-inputs | awk -v s="$tone_sink" '$2 == s { print $1; exit }')
[ -n "$tone_input" ] || fail "no playback stream on the tone sink"
tone() { # on|off
    pactl set-sink-input-mute "$tone_input" "$([ "$1" = on ] && echo 0 || echo 1)"
}

start_program() { # points
    tone on
    e2e_start_recording "$program" "$work/app.log" e2e_choose_size "$1"
}

# Closes the window and sets close_ms to how long the program took to end
# and close_status to its exit status; a program still there after 30 s is
# killed ("killed"). It waits for the program, so it must run in this shell,
# not in a $(...).
close_and_time() {
    local started ended status=0 ended_first=""
    started=$EPOCHREALTIME
    "$close_window" "$wid"
    sleep 30 &
    local sleeper=$!
    wait -n -p ended_first "$app_pid" "$sleeper" || status=$?
    ended=$EPOCHREALTIME
    if [ "$ended_first" != "$app_pid" ]; then
        kill -KILL "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        status=killed
    fi
    kill "$sleeper" 2>/dev/null || true
    wait "$sleeper" 2>/dev/null || true
    app_pid=""
    close_ms=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
    close_status=$status
}

stats() { # values...: shortest, mean and longest
    printf '%s\n' "$@" | awk '
        NR == 1 || $1 < lo { lo = $1 }
        NR == 1 || $1 > hi { hi = $1 }
        { sum += $1 }
        END { printf "%-10.0f %-10.0f %-10.0f", lo, sum / NR, hi }'
}

random_ms() { # lo hi: a random whole number of ms in [lo, hi]
    echo $(($1 + RANDOM % ($2 - $1 + 1)))
}

sleep_ms() {
    sleep "$(awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }')"
}

screen_part() {
    local rows=()
    local n count block_ms onsets ms settle
    for n in 1024 8192; do
        count=$([ "$n" = 1024 ] && echo 16 || echo 8)
        block_ms=$((n * 1000 / 8000))
        start_program "$n"
        sleep 3
        local top
        top=$("$probe" trace-top "$wid" "${tone_strip[@]}")
        [ "$top" -lt $((half_height - 30)) ] ||
            fail "the steady tone does not show at 1000 Hz (trace top at row $top)"
        onsets=()
        for _ in $(seq "$count"); do
            # Off until the plot shows no tone, then a random moment: the
            # onset falls anywhere in a block.
            "$probe" wait-trace "$wid" "${tone_strip[@]}" below "$half_height" \
                $((block_ms * 4 / 1000 + 10)) pactl set-sink-input-mute "$tone_input" 1 >/dev/null ||
                fail "the tone did not leave the plot"
            settle=$(random_ms $((block_ms * 2 > 300 ? block_ms * 2 : 300)) \
                $((block_ms * 3 > 400 ? block_ms * 3 : 400)))
            sleep_ms "$settle"
            ms=$("$probe" wait-trace "$wid" "${tone_strip[@]}" above "$half_height" \
                $((block_ms * 4 / 1000 + 10)) pactl set-sink-input-mute "$tone_input" 0) ||
                fail "the tone did not show in the plot"
            onsets+=("$ms")
        done
        echo "sound to screen at N = $n (ms): ${onsets[*]}" >&2
        rows+=("$(printf '%-8s %-8s %s' "$n" "$count" "$(stats "${onsets[@]}")")")
        close_and_time
    done
    echo
    echo "Sound to screen: tone switched on until the plot shows it ($server)"
    printf '%-8s %-8s %-10s %-10s %-10s\n' N onsets "min ms" "mean ms" "max ms"
    printf '%s\n' "${rows[@]}"
}

ping_part() {
    local rows=() n summary idle=""
    idle_pings() {
        idle=$("$probe" ping "$wid" 5 | tail -n 1)
        e2e_choose_size 65536
    }
    for n in 16384 65536; do
        tone on
        if [ "$n" = 65536 ]; then
            e2e_start_recording "$program" "$work/app.log" idle_pings
        else
            start_program "$n"
        fi
        sleep 1
        summary=$("$probe" ping "$wid" 20 | tail -n 1)
        echo "pings at N = $n: $summary" >&2
        rows+=("$(printf '%-10s %s' "$n" "$summary")")
        close_and_time
    done
    echo
    echo "The desktop answered: _NET_WM_PING every 200 ms ($server)"
    printf '%-10s %s\n' "N" "longest wait for an answer"
    printf '%-10s %s\n' "idle" "$idle (5 s, before Start)"
    printf '%s (20 s, recording)\n' "${rows[@]}"
}

close_part() {
    local rows=() run
    for run in 1 2 3; do
        start_program 65536
        sleep_ms "$(random_ms 3000 11000)"
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended while recording"
        close_and_time
        rows+=("$(printf '%-6s %-12s %s' "$run" "$close_ms" "$close_status")")
    done
    echo
    echo "Close: WM_DELETE_WINDOW to the end of the process at N = 65536 ($server)"
    printf '%-6s %-12s %s\n' run "ms" "exit status"
    printf '%s\n' "${rows[@]}"
}

expose_part() {
    local rows=() run ms
    tone off
    e2e_start_recording "$program" "$work/app.log" e2e_choose_size 65536
    # Past the first block, so the plot shows a drawn frame.
    sleep 10
    for run in 1 2 3 4; do
        sleep_ms "$(random_ms 0 8000)"
        ms=$("$probe" expose "$wid" "${plot[@]}" 1000 20) || ms="> 20000"
        rows+=("$(printf '%-6s %s' "$run" "$ms")")
    done
    close_and_time
    tone on
    echo
    echo "Expose: plot uncovered after 1 s under another window, N = 65536 ($server)"
    printf '%-6s %s\n' run "ms until the plot is whole again"
    printf '%s\n' "${rows[@]}"
}

echo "program: $program"
echo "load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for part in "${parts[@]}"; do
    case $part in
    screen) screen_part ;;
    ping) ping_part ;;
    close) close_part ;;
    expose) expose_part ;;
    *) fail "unknown part $part (screen, ping, close or expose)" ;;
    esac
done
echo
echo "load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
e2e_sanitizer_reports "$work/app.log" || fail "the sanitizers reported the faults above"
