#!/usr/bin/env bash
# Drives the real program under Xvfb against the private sound server that
# with-pulse-server.sh or with-pipewire-server.sh started (its tone in
# SFFT_TONE_HZ, the PID its clients talk to in SFFT_PULSE_PID).
#
# Scenarios:
#   tone         choose the tone sink's monitor, press Start, let blocks pass,
#                check from a screenshot that the spectrum's peak and the
#                waterfall's brightest column stand at the tone (from 4 s on,
#                looking again until 20 s after Start), then close the
#                window politely and see it end.
#   server-killed, server-frozen, source-removed
#                press Start, then kill the server, freeze it (SIGSTOP), or
#                unload the sink whose monitor is recorded; check that the
#                "stopped recording" box comes up, dismiss it, and see the
#                window still close.
#   frozen-start start the program once with the server answering and close
#                it; then freeze the server and start it again: its window or
#                its "no input" box must come up within 3 s (or, on a machine
#                too busy for that, within the first start's time plus the
#                backend search's 2.5 s bound), and closing it must end the
#                program. A frozen start over its limit is measured again
#                with its ordinary start, up to 3 times in all; one pair
#                within the limit passes.
#   cpu          choose the size SFFT_CPU_POINTS (1024), press Start (and Pause
#                when SFFT_CPU_PAUSED=1), then measure the program's CPU time
#                (all its threads, and each on its own) over SFFT_CPU_SECONDS
#                (5) of wall time, and the X server's beside it; fail above
#                SFFT_CPU_LIMIT percent of one core (25) for the program.
#   long-block   record at N = 65536, where a block lasts 8.2 s: the window
#                manager's pings, sent every 200 ms for 10 s from Start on,
#                must each be answered within 1 s, and a close in the middle
#                of a block must end the program within 1 s with status 0
#                (3 s and 5 s for a sanitizer build, which draws slowly and
#                checks for leaks at exit).
#                Before Start the idle window must answer pings as well,
#                which shows that the probe itself works.
#   window-destroyed
#                destroy the window from another client (xdotool windowclose,
#                XDestroyWindow: no close request comes first), once while
#                idle and once while recording the tone: each time the
#                program must end with status 0, and the recording's stream
#                must be gone from the server.
#
# Usage: run-e2e.sh SCENARIO PROGRAM SHOT-CHECK CLOSE-WINDOW OUT-DIR [WINDOW-PROBE]
set -euo pipefail

scenario=$1 program=$2 shot_check=$3 close_window=$4 out=$5 window_probe=${6:-}
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-e2e.XXXXXX")
xvfb_pid="" app_pid=""

source "$(dirname "$0")/e2e-lib.sh"
e2e_clean_up_on_exit "$work" "$out" "$scenario"
e2e_start_xvfb "$work"

# The longest a ping may wait for its answer, and a close for the program's
# end (e2e-lib.sh): the fault they catch holds both for the rest of an 8 s
# block.
ping_limit_ms=$e2e_ping_limit_ms close_limit_ms=$e2e_close_limit_ms

# Starts pinging the window wid every 200 ms for SECONDS in the background;
# the answers still out when it stops get ping_limit_ms more. Sets ping_pid.
# Usage: start_pings SECONDS
start_pings() {
    "$window_probe" ping "$wid" "$1" 200 $((ping_limit_ms / 1000)) >"$work/pings.log" &
    ping_pid=$!
}

# Waits for the pings of start_pings; returns 1, with the slow pings and a
# line on stderr, unless every ping was answered within ping_limit_ms. WHEN
# says when in the text.
# Usage: pings_answered WHEN
pings_answered() {
    local summary longest unanswered
    wait "$ping_pid" || fail "the ping probe failed"
    summary=$(tail -n 1 "$work/pings.log")
    echo "pings $1: $summary"
    longest=$(sed -n 's/^longest: \([0-9.]*\) ms.*/\1/p' <<<"$summary")
    unanswered=$(sed -n 's/.*unanswered: \([0-9]*\)$/\1/p' <<<"$summary")
    [ -n "$longest" ] && [ -n "$unanswered" ] || fail "cannot read the ping probe's summary"
    if [ "$unanswered" -ne 0 ] ||
        awk -v l="$longest" -v m="$ping_limit_ms" 'BEGIN { exit !(l > m) }'; then
        grep -v 'answered after [0-9]\{1,2\}\.' "$work/pings.log" >&2 || true
        echo "$1, a ping waited $longest ms for its answer (limit $ping_limit_ms ms)" >&2
        return 1
    fi
}

# Waits up to SECONDS for the window to show the tone at N = 1024 (as
# shot-check reads it, its verdict in $work/shot-check.log), taking a
# screenshot into SHOT every half second; returns 1 if it did not. Blocks of
# the tone have then been recorded, analysed and drawn.
# Usage: tone_shown SECONDS [SHOT]
tone_shown() {
    local deadline=$(($(date +%s) + $1)) shot=${2:-$work/recording.png}
    while :; do
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended while recording"
        import -window root "$shot"
        if "$shot_check" "$shot" "$wx" "$wy" "$SFFT_TONE_HZ" 1024 \
            >"$work/shot-check.log" 2>&1; then
            return 0
        fi
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.5
    done
}

# Returns once the window WID has answered one window manager's ping, so
# that its event loop has handled everything that came before (or after
# 10 s without an answer, for the next step to judge). Without WINDOW-PROBE
# it gives the window a second.
# Usage: settled WID
settled() {
    if [ -x "$window_probe" ]; then
        "$window_probe" ping "$1" 0.001 1000 10 >/dev/null 2>&1 || true
    else
        sleep 1
    fi
}

# Before Start: the window takes the ping, and answers it while idle.
idle_pings_then_size() { # points
    "$window_probe" protocols "$wid" >"$work/protocols.log" ||
        fail "the window does not list _NET_WM_PING in WM_PROTOCOLS: $(tr '\n' ' ' <"$work/protocols.log")"
    start_pings 2
    pings_answered "on the idle window" || fail "the idle window did not answer pings"
    e2e_choose_size "$1"
}

before_start=()
case $scenario in
cpu) before_start=(e2e_choose_size "${SFFT_CPU_POINTS:-1024}") ;;
long-block)
    [ -x "$window_probe" ] || fail "the long-block scenario needs WINDOW-PROBE"
    before_start=(idle_pings_then_size 65536)
    ;;
esac
if [ "$scenario" != frozen-start ] && [ "$scenario" != window-destroyed ]; then
    e2e_start_recording "$program" "$work/app.log" "${before_start[@]}" # sets app_pid, wid, wx, wy
fi

case $scenario in
tone)
    # About 30 blocks of 1024 samples pass in 4 s. On a busy machine the
    # first block may come later (a server may take 2.5 s to send data) and
    # the window may draw late: the screenshot is taken again every half
    # second until 20 s after Start. Once it shows the tone, one more a
    # second later must show it too: the picture stays right as blocks come.
    sleep 4
    shown=0
    tone_shown 16 "$out/tone.png" && shown=1
    cat "$work/shot-check.log"
    [ "$shown" -eq 1 ] || fail "the tone is not where it should be"
    sleep 1
    import -window root "$out/tone-later.png"
    "$shot_check" "$out/tone-later.png" "$wx" "$wy" "$SFFT_TONE_HZ" 1024 ||
        fail "the tone was where it should be, but not a second later"
    "$close_window" "$wid"
    e2e_wait_gone "$app_pid" 10 || fail "the program did not end after its window was closed"
    wait "$app_pid" || fail "the program ended with status $?"
    app_pid=""
    ;;
server-killed | server-frozen | source-removed)
    # The fault comes while the program records: once the tone it
    # recorded shows, as the tone scenario waits for it (up to 20 s).
    tone_shown 20 || fail "the tone did not show within 20 s of Start: $(cat "$work/shot-check.log")"
    case $scenario in
    server-killed) kill -KILL "$SFFT_PULSE_PID" ;;
    server-frozen) kill -STOP "$SFFT_PULSE_PID" ;; # the server script resumes it on exit
    source-removed) pactl unload-module "$SFFT_TONE_MODULE" ;;
    esac
    # The wait gives up one block plus 2 s after the last block.
    box=$(e2e_wait_window 15 '^Woops$') || fail "no message box after the fault"
    import -window root "$out/$scenario.png"
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended instead of reporting"
    "$close_window" "$box"
    for _ in $(seq 50); do
        xdotool search --name '^Woops$' >/dev/null 2>&1 || break
        sleep 0.1
    done
    "$close_window" "$wid"
    e2e_wait_gone "$app_pid" 10 || fail "the window did not close after the report"
    wait "$app_pid" || fail "the program ended with status $?"
    app_pid=""
    ;;
frozen-start)
    # A frozen server counts as no input at all: the "Ack!" box, no window.
    # It must come up within 3 s, or, on a machine too busy for that, within
    # an ordinary start (the server answering) measured just before it plus
    # the backend search's own bound of 2.5 s. Load comes and goes, but a
    # program that waits on a frozen server beyond its bound does so every
    # time: a start over its limit is measured again, the ordinary one and
    # the frozen one, up to 3 times in all, and the best pair is judged.
    # Starts the program, logging under LABEL, and waits up to SECONDS for
    # a window named like PATTERN. Sets app_pid, shown (the window) and
    # took_ms (from the start until it showed).
    start_timed() { # LABEL SECONDS PATTERN
        echo "--- $1 ---" >>"$work/app.log"
        local started
        started=$(date +%s%N)
        "$program" >>"$work/app.log" 2>&1 &
        app_pid=$!
        shown=$(e2e_wait_window "$2" "$3") || return 1
        took_ms=$((($(date +%s%N) - started) / 1000000))
    }
    runs=()
    passed=0
    for run in 1 2 3; do
        start_timed "run $run, the server answering" 20 '^Testing Soundcard FFT etc$' ||
            fail "run $run: the window did not come up with the server answering"
        wid=$shown answering_ms=$took_ms
        "$close_window" "$wid"
        e2e_wait_gone "$app_pid" 10 ||
            fail "run $run: the program did not end after its window was closed"
        wait "$app_pid" || fail "run $run: the program ended with status $?"
        app_pid=""

        limit_ms=$((answering_ms + 2500))
        [ "$limit_ms" -ge 3000 ] || limit_ms=3000
        # Waits well past the limit, so that a late start is measured again
        # rather than taken for one that never comes.
        kill -STOP "$SFFT_PULSE_PID" # the server script resumes it on exit
        start_timed "run $run, the server frozen" $((limit_ms / 1000 + 10)) \
            '^(Ack!|Testing Soundcard FFT etc)$' ||
            fail "run $run: neither the window nor the message box came up (server frozen)"
        box=$shown shown_ms=$took_ms
        runs+=("run $run: $shown_ms ms (limit $limit_ms ms, the ordinary start $answering_ms ms)")
        echo "frozen-start: ${runs[-1]}"
        settled "$box" # before it is read or answered
        import -window root "$out/$scenario.png"
        # Return answers the box (OK) and the window has no default button;
        # a window-manager close then ends the program either way, if it
        # has not ended within half a second. The box may be gone by then,
        # with the program still ending.
        xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
        for _ in $(seq 10); do
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.05
        done
        if kill -0 "$app_pid" 2>/dev/null; then
            "$close_window" "$box" 2>/dev/null || true
        fi
        e2e_wait_gone "$app_pid" 10 || fail "run $run: the program did not end after it was closed"
        status=0
        wait "$app_pid" || status=$?
        app_pid=""
        [ "$status" -le 1 ] || fail "run $run: the program ended with status $status"
        kill -CONT "$SFFT_PULSE_PID"

        if [ "$shown_ms" -le "$limit_ms" ]; then
            passed=1
            break
        fi
    done
    if [ "$passed" -ne 1 ]; then
        printf '  %s\n' "${runs[@]}" >&2
        fail "against a frozen server it came up too late in each of the 3 runs (above)"
    fi
    ;;
cpu)
    sleep 2 # past the first block and the window's first repaints
    if [ "${SFFT_CPU_PAUSED:-0}" = 1 ]; then
        # Pause is 49 x 38 at (576, 352); it takes effect at the end of a pass.
        xdotool mousemove --window "$wid" 600 371 click 1
        sleep 1
    fi
    seconds=${SFFT_CPU_SECONDS:-5}
    # CPU time in nanoseconds from the scheduler's counters, per thread
    # (/proc/PID/task/TID/schedstat): clock ticks are 10 ms, too coarse for
    # a share under 1 %. Lines "TID NAME NS TIMES-SCHEDULED".
    thread_ns() { # PID
        local task ns runs
        for task in /proc/"$1"/task/*; do
            read -r ns _ runs <"$task/schedstat" 2>/dev/null || continue
            echo "${task##*/} $(tr ' ' '_' <"$task/comm" 2>/dev/null) $ns $runs"
        done
    }
    sum_ns() { awk '{ s += $3 } END { printf "%d", s }'; }
    t0=$(date +%s.%N) app0=$(thread_ns "$app_pid") xvfb0=$(thread_ns "$xvfb_pid")
    sleep "$seconds"
    t1=$(date +%s.%N) app1=$(thread_ns "$app_pid") xvfb1=$(thread_ns "$xvfb_pid")
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended while recording"
    [ -n "$app0" ] && [ -n "$app1" ] || fail "the scheduler's counters of the program's threads could not be read"
    share_of() { # NANOSECONDS: as a percentage of one core over the wall time measured
        awk -v c="$1" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", 100 * c / 1e9 / (t1 - t0) }'
    }
    # Threads that end meanwhile drop out of the sum; the recording's
    # threads live as long as the program.
    share=$(share_of $(($(sum_ns <<<"$app1") - $(sum_ns <<<"$app0"))))
    echo "cpu: N=${SFFT_CPU_POINTS:-1024} paused=${SFFT_CPU_PAUSED:-0} over ${seconds} s: $share % of one core"
    awk 'NR == FNR { before[$1] = $3; runs[$1] = $4; next }
         { printf "%s %d %d\n", $2, $3 - before[$1], $4 - runs[$1] }' <(echo "$app0") <(echo "$app1") |
        while read -r name ns runs; do
            echo "  thread $name: $(share_of "$ns") %, scheduled $((runs / seconds)) times a second"
        done
    # What drawing costs the display server shows beside it: the user pays
    # that too.
    echo "X server cpu over ${seconds} s: $(share_of $(($(sum_ns <<<"$xvfb1") - $(sum_ns <<<"$xvfb0")))) % of one core"
    awk -v s="$share" -v limit="${SFFT_CPU_LIMIT:-25}" 'BEGIN { exit !(s < limit) }' ||
        fail "the program used $share % of a core while recording (limit ${SFFT_CPU_LIMIT:-25} %)"
    "$close_window" "$wid"
    e2e_wait_gone "$app_pid" 10 || fail "the program did not end after its window was closed"
    wait "$app_pid" || fail "the program ended with status $?"
    app_pid=""
    ;;
long-block)
    # Pings from Start on: the first block's wait, the end of its pass, and
    # the start of the second block's wait.
    start_pings 10
    pings_started=$EPOCHREALTIME
    # The close comes 0.3 s after the last ping, 1 to 2 s into the second
    # block, 6 s before its end; a ping sent before it is answered before it.
    sleep "$(awk -v s="$pings_started" -v n="$EPOCHREALTIME" \
        'BEGIN { d = s + 10.3 - n; printf "%.3f", (d > 0 ? d : 0) }')"
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended while recording"
    started=$EPOCHREALTIME
    "$close_window" "$wid"
    sleep 15 &
    sleeper=$!
    ended_first="" status=0
    wait -n -p ended_first "$app_pid" "$sleeper" || status=$?
    ended=$EPOCHREALTIME
    kill "$sleeper" 2>/dev/null || true
    [ "$ended_first" = "$app_pid" ] || fail "the program did not end within 15 s of the close"
    app_pid=""
    close_ms=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
    # Slow pings fail the test after the close's own check.
    pings_ok=1
    pings_answered "while recording at N = 65536" || pings_ok=0
    echo "long-block: the program ended $close_ms ms after the close (limit $close_limit_ms ms), with status $status"
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    [ "$close_ms" -le "$close_limit_ms" ] ||
        fail "the program ended $close_ms ms after the close (limit $close_limit_ms ms)"
    [ "$pings_ok" = 1 ] || fail "pings waited too long while recording (see above)"
    ;;
window-destroyed)
    # The server's record streams, by index, one a line.
    source_outputs() { pactl list short source-outputs | cut -f 1 | sort; }
    # Destroys the window wid and waits for the program to end; WHEN says
    # when in the text.
    destroy_window() { # WHEN
        xdotool windowclose "$wid" || fail "$1: xdotool could not destroy the window"
        e2e_wait_gone "$app_pid" 10 ||
            fail "$1: the program was still running 10 s after its window was destroyed"
        wait "$app_pid" || fail "$1: the program ended with status $? after its window was destroyed"
        app_pid=""
    }

    "$program" >"$work/app.log" 2>&1 &
    app_pid=$!
    wid=$(e2e_wait_window 20 '^Testing Soundcard FFT etc$') || fail "the window did not appear"
    settled "$wid" # idle in its event loop
    destroy_window "on the idle window"

    # The tone's keep-alive records too: the program's stream is the one
    # that comes with Start.
    before=$(source_outputs)
    e2e_start_recording "$program" "$work/app.log" # sets app_pid, wid
    ours=""
    for _ in $(seq 100); do
        ours=$(comm -13 <(echo "$before") <(source_outputs))
        [ -n "$ours" ] && break
        sleep 0.1
    done
    [ -n "$ours" ] || fail "no record stream of the program's came up on the server"
    # A few blocks into the recording: the tone shows.
    tone_shown 20 || fail "the tone did not show within 20 s of Start: $(cat "$work/shot-check.log")"
    destroy_window "while recording"
    left=$(comm -12 <(echo "$ours") <(source_outputs))
    [ -z "$left" ] || fail "the program's record stream $left is still on the server"
    echo "window-destroyed: the program ended with status 0 both times; stream $ours is gone"
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
e2e_sanitizer_reports "$work/app.log" || fail "the sanitizers reported the faults above"
echo "PASS: $scenario"
