#!/usr/bin/env bash
# Runs one command against a private PulseAudio server with the test sources
# of audio-server-lib.sh: the monitor of a sink that plays a steady tone
# (module-sine), the monitor of a silent sink (the default source), and a
# virtual microphone. The ALSA "pulse" and "default" devices record the
# default source unless PULSE_SOURCE names another.
#
# The server lives in a private HOME and XDG_RUNTIME_DIR under a fresh
# temporary directory, so it neither meets nor disturbs any other server.
# Exported for the command:
#   SFFT_SERVER          "PulseAudio"
#   SFFT_PULSE_PID       the server's PID (the tests freeze or kill it)
#   SFFT_TONE_HZ         the tone's frequency
#   SFFT_TONE_SOURCE, SFFT_QUIET_SOURCE, SFFT_MIC_SOURCE
#                        source names, and each one's description in
#                        SFFT_..._SOURCE_DESC
#   SFFT_TONE_MODULE, SFFT_MIC_MODULE
#                        the modules of the tone sink and the microphone
#                        (unloading one removes its source)
# Everything started here is stopped by PID on exit, also when the command
# or the set-up fails.
#
# Usage: with-pulse-server.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/audio-server-lib.sh"

tone_hz=${SFFT_TONE_HZ:-1125}
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-pulse.XXXXXX")
server_pid=""
keep_pid=""

cleanup() {
    local rc=$?
    stop_pid "$keep_pid"
    stop_pid "$server_pid"
    if [ "$rc" -ne 0 ] && [ -f "$work/pulse.log" ]; then
        echo "--- PulseAudio log (last lines) ---" >&2
        tail -n 20 "$work/pulse.log" >&2 || true
    fi
    rm -rf "$work"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/home"
mkdir -m 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
unset PULSE_SERVER PULSE_SOURCE PULSE_SINK
# On a session bus only one server can hold PulseAudio's name, so a second
# private server beside it would exit; and libpulse takes the server named
# on an X display's root window before the runtime folder's.
unset DBUS_SESSION_BUS_ADDRESS DISPLAY

pulseaudio -D -n --exit-idle-time=-1 --log-target="file:$work/pulse.log" \
    -L module-native-protocol-unix
server_pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid")
wait_for_server PulseAudio

load_test_sinks
mic_module=$(pactl_settled load-module module-null-source source_name=mic format=s16le \
    rate=8000 channels=1 "description='$mic_desc'")
pactl load-module module-sine sink=tone frequency="$tone_hz" >/dev/null
make_quiet_the_default
keep_tone_sink_at_low_latency
wait_for_tone_data --latency-msec=20

export_test_environment PulseAudio "$server_pid"
"$@"
