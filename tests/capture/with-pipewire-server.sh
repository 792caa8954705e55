#!/usr/bin/env bash
# Runs one command against a private PipeWire (pipewire, WirePlumber and
# pipewire-pulse, which serves PulseAudio's protocol) with the test sources
# of audio-server-lib.sh: the monitor of a sink that plays a steady tone
# (pacat, as pipewire-pulse has no module-sine), the monitor of a silent
# sink (the default source), and a virtual microphone.
#
# WirePlumber needs a D-Bus session bus: the script runs itself again under
# dbus-run-session, which ends the bus when the script ends. Everything lives
# in a private HOME and XDG_RUNTIME_DIR under a fresh temporary directory.
# Exported for the command, as with-pulse-server.sh does:
#   SFFT_SERVER          "PipeWire"
#   SFFT_PULSE_PID       pipewire-pulse's PID: the process a client's socket
#                        talks to, whose death or freeze the client sees
#   SFFT_PIPEWIRE_PID    the PipeWire core's PID: frozen, data stops while
#                        pipewire-pulse still answers requests
#   SFFT_TONE_HZ, SFFT_TONE_SOURCE, SFFT_QUIET_SOURCE, SFFT_MIC_SOURCE,
#   SFFT_..._SOURCE_DESC, SFFT_TONE_MODULE, SFFT_MIC_MODULE
# Everything started here is stopped by PID on exit, also when the command
# or the set-up fails.
#
# Usage: with-pipewire-server.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${SFFT_ON_PRIVATE_BUS:-}" ]; then
    exec env SFFT_ON_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
unset SFFT_ON_PRIVATE_BUS
source "$here/audio-server-lib.sh"

tone_hz=${SFFT_TONE_HZ:-1125}
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-pipewire.XXXXXX")
pipewire_pid="" wireplumber_pid="" pulse_pid="" gen_pid="" play_pid=""

cleanup() {
    local rc=$?
    stop_pid "$play_pid"
    stop_pid "$gen_pid"
    stop_pid "$pulse_pid"
    stop_pid "$wireplumber_pid"
    stop_pid "$pipewire_pid"
    if [ "$rc" -ne 0 ]; then
        for log in pipewire wireplumber pipewire-pulse; do
            [ -s "$work/$log.log" ] || continue
            echo "--- $log log (last lines) ---" >&2
            tail -n 10 "$work/$log.log" >&2 || true
        done
    fi
    rm -rf "$work"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/home"
mkdir -m 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
unset PULSE_SERVER PULSE_SOURCE PULSE_SINK PIPEWIRE_REMOTE
# libpulse takes the server named on an X display's root window before the
# runtime folder's.
unset DISPLAY

pipewire >"$work/pipewire.log" 2>&1 &
pipewire_pid=$!
for _ in $(seq 50); do
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
    sleep 0.1
done
wireplumber >"$work/wireplumber.log" 2>&1 &
wireplumber_pid=$!
# pipewire-pulse makes its runtime directory only if it finds none, and
# fails if another makes it in between: the first pactl below (libpulse
# makes the same directory) does that when a busy machine starts the server
# late. Made here first, it is there for both.
mkdir -m 700 "$XDG_RUNTIME_DIR/pulse"
pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
pulse_pid=$!
wait_for_server PipeWire

load_test_sinks
mic_module=$(pactl_settled load-module module-null-sink sink_name=mic \
    media.class=Audio/Source/Virtual "sink_properties=\"device.description='$mic_desc'\"")
make_quiet_the_default
play_tone_with_pacat
# pipewire-pulse's stand-in sink, auto_null, goes once real sinks exist;
# the tests expect only their own sources.
for _ in $(seq 50); do
    pactl list short sources | grep -q auto_null || break
    sleep 0.1
done
# PipeWire needs no keep-alive, and a low-latency reader would pull the
# whole graph to a small quantum, which glitches. A reader that names no
# latency gets its first fragment only after 2 s; one of 100 ms asks for
# more than the graph's largest quantum (43 ms) as pacat does, so the graph
# keeps its quantum, and it gets data within a quarter of a second.
wait_for_tone_data --latency-msec=100

export_test_environment PipeWire "$pulse_pid"
export SFFT_PIPEWIRE_PID=$pipewire_pid
"$@"
