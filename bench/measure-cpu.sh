#!/usr/bin/env bash
# Measures the real program's CPU while it records, as a user would see it:
# under Xvfb, recording a private sound server's tone, the process's
# CPU time over wall time at several block sizes and while paused.
#
# Usage: bench/measure-cpu.sh [BUILD-DIR] [SECONDS] [pulse|pipewire]
#        (defaults: build, 10, pulse)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
seconds=${2:-10}
server=${3:-pulse}

measure() { # points paused
    SFFT_TONE_HZ=1000 SFFT_CPU_POINTS=$1 SFFT_CPU_PAUSED=$2 SFFT_CPU_SECONDS=$seconds \
        SFFT_CPU_LIMIT=101 bash "$here/tests/capture/with-$server-server.sh" \
        bash "$here/tests/e2e/run-e2e.sh" cpu "$build/ui/soundcard-fft" \
        "$build/tests/e2e/shot-check" "$build/tests/e2e/close-window" "$build/cpu-shots" |
        sed -n 's/^cpu: .*: \(.*\) % of one core$/\1/p'
}

printf '%-8s %-8s %s\n' N state "CPU % of one core ($server)"
for n in 64 1024 16384 65536; do
    printf '%-8s %-8s %s\n' "$n" recording "$(measure "$n" 0)"
done
printf '%-8s %-8s %s\n' 1024 paused "$(measure 1024 1)"
