#!/usr/bin/env bash
# Runs the real program where there is no audio input at all: no sound
# server (a private HOME and XDG_RUNTIME_DIR with none in them, and no
# autospawn) and no sound card. It must show "You have no audio input
# devices!" under the title "Ack!" without its main window, and once the box
# is answered with OK, end with status 1.
#
# The display is handed over with Qt's own -display option rather than
# DISPLAY, so the run also shows that Qt's options reach the toolkit.
#
# Usage: no-devices.sh PROGRAM OUT-DIR
set -euo pipefail

program=$1 out=$2

# A sound card's own capture devices would be listed whatever the servers
# do: on such a machine there is no empty audio world to run in.
if compgen -G '/dev/snd/pcmC*c' >/dev/null; then
    echo "SKIP: this machine has a sound card that records"
    exit 77
fi

mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-no-devices.XXXXXX")
xvfb_pid="" app_pid="" display=""

source "$(dirname "$0")/e2e-lib.sh"
e2e_clean_up_on_exit "$work" "$out" no-devices
e2e_start_xvfb "$work"
display=$DISPLAY # handed to the program as Qt's -display option

# An empty audio world: nothing to connect to, and nothing started on demand.
mkdir -p "$work/home"
mkdir -m 700 "$work/run"
printf 'autospawn = no\n' >"$work/client.conf"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u PULSE_SERVER -u PULSE_SOURCE \
    -u PIPEWIRE_REMOTE HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    PULSE_CLIENTCONFIG="$work/client.conf" \
    "$program" -display "$display" >"$work/app.log" 2>&1 &
app_pid=$!

export DISPLAY=$display
timeout 20 xdotool search --sync --onlyvisible --name '^Ack!$' >/dev/null ||
    fail "no \"Ack!\" box came up"
# Let the box settle before reading it or pressing its button.
sleep 1
box=$(xdotool search --onlyvisible --name '^Ack!$' | head -n 1)
import -window root "$out/no-devices.png"
if xdotool search --onlyvisible --name '^Testing Soundcard FFT etc$' >/dev/null 2>&1; then
    fail "the main window is shown"
fi
kill -0 "$app_pid" 2>/dev/null || fail "the program ended before the box was answered"

# Return presses the box's one button, OK. The key goes in through the
# keyboard (XTEST) to the focused box: sent to the box's window itself, its
# release would find that window already gone.
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after OK"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 1 ] || fail "the program ended with status $status, not 1"
echo "PASS: no devices, status 1"
