#!/usr/bin/env bash
# Measures the real program's CPU while it records, as a user would see it:
# under Xvfb, recording a private sound server's tone, the process's CPU
# time (all its threads, from the scheduler's nanosecond counters) over wall
# time at several block sizes and while paused, each thread's share and how
# often it ran, and beside it the X server's, which draws what the program
# shows.
#
# Usage: bench/measure-cpu.sh [BUILD-DIR] [SECONDS] [pulse|pipewire]
#        (defaults: build, 10, pulse)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
seconds=${2:-10}
server=${3:-pulse}

# Prints the program's share and the X server's, separated by a space, then
# each of the program's threads on a line of its own.
measure() { # points paused
    local out
    out=$(SFFT_TONE_HZ=1000 SFFT_CPU_POINTS=$1 SFFT_CPU_PAUSED=$2 SFFT_CPU_SECONDS=$seconds \
        SFFT_CPU_LIMIT=101 bash "$here/tests/capture/with-$server-server.sh" \
        bash "$here/tests/e2e/run-e2e.sh" cpu "$build/ui/soundcard-fft" \
        "$build/tests/e2e/shot-check" "$build/tests/e2e/close-window" "$build/cpu-shots")
    echo "$(sed -n 's/^cpu: .*: \(.*\) % of one core$/\1/p' <<<"$out")" \
        "$(sed -n 's/^X server cpu .*: \(.*\) % of one core$/\1/p' <<<"$out")"
    sed -n 's/^  thread /  /p' <<<"$out"
}

row() { # points paused state
    local program xserver threads
    { read -r program xserver; threads=$(cat); } < <(measure "$1" "$2")
    printf '%-8s %-10s %-14s %s\n' "$1" "$3" "$program" "$xserver"
    sed 's/^/      /' <<<"$threads"
}

echo "CPU % of one core ($server):"
printf '%-8s %-10s %-14s %s\n' N state program "X server"
for n in 64 1024 16384 65536; do
    row "$n" 0 recording
done
row 1024 1 paused
