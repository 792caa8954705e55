#!/usr/bin/env bash
# Runs one command against a private PulseAudio server that plays a steady
# tone into a null sink, so that the ALSA "pulse" and "default" devices
# record a known signal without a sound card.
#
# The server lives in a private HOME and XDG_RUNTIME_DIR under a fresh
# temporary directory, so it neither meets nor disturbs any other server.
# Its PID is exported as SFFT_PULSE_PID (the tests freeze or kill it), the
# tone as SFFT_TONE_HZ. Everything started here is stopped by PID on exit,
# also when the command or the set-up fails.
#
# Usage: with-pulse-server.sh COMMAND [ARGS...]
set -euo pipefail

tone_hz=${SFFT_TONE_HZ:-1125}
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-pulse.XXXXXX")
server_pid=""
keep_pid=""

stop_pid() { # pid: SIGCONT in case a test froze it, TERM, then KILL after 5 s
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -0 "$pid" 2>/dev/null || return 0
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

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

pulseaudio -D -n --exit-idle-time=-1 --log-target="file:$work/pulse.log" \
    -L module-native-protocol-unix \
    -L "module-null-sink sink_name=vsink format=s16le rate=8000 channels=1" \
    -L "module-sine sink=vsink frequency=$tone_hz"
server_pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid")

ready=0
for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
        ready=1
        break
    fi
    sleep 0.1
done
[ "$ready" -eq 1 ] || { echo "PulseAudio did not come up" >&2; exit 1; }
pactl set-default-source vsink.monitor

# Without a client holding it at low latency the null sink runs at 2 s
# latency and the first block arrives up to 2 s late.
parec -d vsink.monitor --raw --latency-msec=20 >/dev/null &
keep_pid=$!

# A fresh server delivers its first capture data about 2 s after it starts;
# the tests' bounded waits must not count that.
if ! timeout 15 bash -c 'parec -d vsink.monitor --raw --latency-msec=20 2>/dev/null | head -c 1600 >/dev/null'; then
    echo "no data from the private PulseAudio server" >&2
    exit 1
fi

export SFFT_PULSE_PID=$server_pid SFFT_TONE_HZ=$tone_hz
"$@"
