#!/usr/bin/env bash
# Drives the real program natively on Wayland (QT_QPA_PLATFORM=wayland)
# under a private headless sway, with the keyboard (wtype) and the
# compositor's own requests (swaymsg), and photographs it with grim. Every
# scenario but no-devices runs under with-pulse-server.sh, whose tone sink's
# monitor is made the default source, so that the first entry of the input
# list records the tone (SFFT_TONE_HZ). wayland.sh starts it.
#
# Each time the window comes up, the compositor must show it with the title
# "Testing Soundcard FFT etc", the desktop id as its app id, and a client
# area of 673 x 558.
#
# The limit of 1 s for a close is 5 s in a sanitizer build, whose leak check
# at exit needs more (e2e-lib.sh).
#
# Scenarios:
#   window-close  the compositor closes the window before Start: the program
#                 must end within 1 s with status 0.
#   tone          Start pressed from the keyboard (it has the focus when the
#                 window opens); a screenshot must show the tone at its
#                 frequency in the plot and in the waterfall; then the
#                 compositor's close ends the program within 1 s, status 0.
#   close-recording-65536
#                 the size 65536 chosen and Start pressed from the keyboard;
#                 once a screenshot shows the tone at that size, the
#                 compositor closes the window while the next 8.2 s block
#                 records: the program must end within 1 s, status 0.
#   no-devices    no sound server: the "You have no audio input devices!"
#                 box must come up as a window of its own (title "Ack!"),
#                 without the main window, and Return (its OK) must end the
#                 program with status 1.
#
# Usage: run-wayland.sh SCENARIO PROGRAM SHOT-CHECK OUT-DIR
set -euo pipefail

scenario=$1 program=$2 shot_check=$3 out=$4
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-wayland.XXXXXX")
sway_pid="" app_pid=""
title="Testing Soundcard FFT etc"
# How long wtype waits before it types, while the window gets the focus.
key_delay_ms=3000

source "$(dirname "$0")/e2e-lib.sh"
e2e_clean_up_on_exit "$work" "$out" "wayland-$scenario"
close_limit_ms=$e2e_close_limit_ms

if [ "$scenario" = no-devices ]; then
    # A sound card's own capture devices would be listed whatever the
    # servers do: on such a machine there is no empty audio world to run in.
    if compgen -G '/dev/snd/pcmC*c' >/dev/null; then
        echo "SKIP: this machine has a sound card that records"
        exit 77
    fi
    # An empty audio world: nothing to connect to, nothing started on demand.
    mkdir -p "$work/home"
    mkdir -m 700 "$work/run"
    printf 'autospawn = no\n' >"$work/client.conf"
    export HOME=$work/home XDG_RUNTIME_DIR=$work/run PULSE_CLIENTCONFIG=$work/client.conf
    unset PULSE_SERVER PULSE_SOURCE PIPEWIRE_REMOTE
else
    pactl set-default-source "$SFFT_TONE_SOURCE"
fi
e2e_start_sway "$work"

# Starts the program and waits for its window; checks the window's title,
# app id, owner and client area. Sets app_pid and window (its JSON).
start_program() {
    "$program" >"$work/app.log" 2>&1 &
    app_pid=$!
    window=$(e2e_wait_sway_window 20 "$title") || fail "the window did not appear"
    echo "window: $window"
    local app_id pid size
    app_id=$(jq -r .app_id <<<"$window")
    pid=$(jq -r .pid <<<"$window")
    size=$(jq -r '"\(.width) x \(.height)"' <<<"$window")
    [ "$app_id" = "$e2e_app_id" ] || fail "the window's app id is \"$app_id\", not $e2e_app_id"
    [ "$pid" = "$app_pid" ] || fail "the window belongs to PID $pid, not to the program ($app_pid)"
    [ "$size" = "673 x 558" ] || fail "the window's client area is $size, not 673 x 558"
    # Let the window draw itself before typing into it or photographing it.
    sleep 1
}

con_id() { jq -r .con_id <<<"$window"; }

# The client area's place on the screen, for shot-check.
window_x() { jq -r .x <<<"$window"; }
window_y() { jq -r .y <<<"$window"; }

# Closes the window as the compositor does (its close request, not a kill
# of the program) and requires the program to end within close_limit_ms
# with status 0. It waits up to 15 s so that a late end shows how late.
close_window() {
    local started i ended_ms status=0
    swaymsg "[con_id=$(con_id)] kill" >/dev/null || fail "sway could not close the window"
    started=$(date +%s%N)
    for i in $(seq 750); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.02
    done
    ended_ms=$((($(date +%s%N) - started) / 1000000))
    kill -0 "$app_pid" 2>/dev/null && fail "the program was still running 15 s after its window was closed"
    wait "$app_pid" || status=$?
    app_pid=""
    echo "$scenario: the program ended $ended_ms ms after the compositor closed its window (limit $close_limit_ms ms), status $status"
    [ "$ended_ms" -le "$close_limit_ms" ] ||
        fail "the program took $ended_ms ms to end after the compositor closed its window (limit $close_limit_ms ms)"
    [ "$status" -eq 0 ] || fail "the program ended with status $status, not 0"
}

# Takes a screenshot every half second until shot-check finds the tone at
# size N in it, for up to SECONDS; keeps the last one as OUT-DIR/NAME.png.
# Further arguments go to shot-check after N.
wait_for_tone() { # n seconds name [plot]
    local n=$1 name=$3 deadline=$(($(date +%s) + $2))
    shift 3
    while [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 0.5
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended while recording"
        grim "$out/$name.png" || fail "grim could not take a screenshot"
        if "$shot_check" "$out/$name.png" "$(window_x)" "$(window_y)" "$SFFT_TONE_HZ" "$n" "$@" \
            >"$work/shot-check.log"; then
            cat "$work/shot-check.log"
            return 0
        fi
    done
    cat "$work/shot-check.log"
    fail "the tone is not where it should be at N = $n"
}

case $scenario in
window-close)
    start_program
    grim "$out/wayland-window.png"
    close_window
    ;;
tone)
    start_program
    e2e_sway_keys "$(con_id)" "$key_delay_ms" -k space
    # The first blocks come within 2.5 s, and 8 blocks a second after them.
    wait_for_tone 1024 20 wayland-tone
    close_window
    ;;
close-recording-65536)
    start_program
    # The focus order runs Start, Display, DeviceBox, WindType, FFTSize:
    # End there selects the last size, 65536; back to Start and press it.
    e2e_sway_keys "$(con_id)" "$key_delay_ms" -k Tab -k Tab -k Tab -k Tab -k End \
        -M shift -k Tab -k Tab -k Tab -k Tab -m shift -k space
    started=$(date +%s%N)
    # A block of 65536 samples lasts 8.2 s, and the first pass draws the
    # buffer that nothing has filled yet: the tone is drawn as the second
    # block begins, and reaches the screen by the end of the third at the
    # latest. A waterfall row holds 64 bins a pixel: the plot alone shows it.
    wait_for_tone 65536 45 wayland-close-recording-65536 plot
    shown_ms=$((($(date +%s%N) - started) / 1000000))
    echo "$scenario: the tone showed $shown_ms ms after Start"
    # At the first size, 1024, it would show within about a second.
    [ "$shown_ms" -ge 6000 ] ||
        fail "the tone showed $shown_ms ms after Start, before a block of 65536 samples could be recorded: the size was not chosen"
    # The close now comes while the next block records.
    close_window
    ;;
no-devices)
    "$program" >"$work/app.log" 2>&1 &
    app_pid=$!
    box=$(e2e_wait_sway_window 20 "Ack!") || fail "no \"Ack!\" box came up"
    echo "box: $box"
    [ "$(jq -r .pid <<<"$box")" = "$app_pid" ] || fail "the box belongs to another program"
    sleep 1 # let it draw itself
    grim "$out/wayland-no-devices.png"
    e2e_sway_windows | jq -e --arg t "$title" 'select(.name == $t)' >/dev/null &&
        fail "the main window is shown"
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before the box was answered"
    # Return presses the box's one button, OK.
    e2e_sway_keys "$(jq -r .con_id <<<"$box")" "$key_delay_ms" -k Return
    e2e_wait_gone "$app_pid" 10 || fail "the program did not end after OK"
    status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 1 ] || fail "the program ended with status $status, not 1"
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
e2e_sanitizer_reports "$work/app.log" || fail "the sanitizers reported the faults above"
echo "PASS: wayland $scenario"
