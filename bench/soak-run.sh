#!/usr/bin/env bash
# A long recording: the real program under Xvfb records a private PulseAudio
# server's tone at N = 64 (125 passes a second, the most work per second of
# audio for the run loop and the window) for an hour, or for MINUTES.
# Every minute it logs the program's resident memory (VmRSS) and CPU time
# (user + system, all threads). At the end a screenshot must show the tone
# at its place, and a window-manager close must end the program at once.
#
# Prints a table and a verdict: the program's resident memory grows by less
# than 1 MB from the first minute's sample to the end (VmRSS less the pages
# of the sound server's shared buffer pool; both are shown), every minute's
# CPU time lies within half and twice the median minute's (no stall, no
# runaway), the tone is there, and the program ends within 1 s of the close
# with status 0.
#
# Not part of the test suite: it takes an hour by default.
#
# Usage: bench/soak-run.sh [MINUTES [PROGRAM]]
#   MINUTES  how long to record (60)
#   PROGRAM  the program to run (build/ui/soundcard-fft); shot-check and
#            close-window are taken from the same build's tests/e2e/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-60}
[ "$minutes" -ge 1 ] 2>/dev/null || { echo "MINUTES must be a whole number from 1 up" >&2; exit 2; }
program=$(realpath "${2:-$root/build/ui/soundcard-fft}")
build=$(dirname "$(dirname "$program")")
shot_check=$build/tests/e2e/shot-check
close_window=$build/tests/e2e/close-window
out=${SFFT_SOAK_OUT:-$build/soak}

# The private audio server and its tone come first; this script then runs
# again inside it.
if [ -z "${SFFT_PULSE_PID:-}" ]; then
    exec bash "$root/tests/capture/with-pulse-server.sh" bash "$0" "$minutes" "$program"
fi

for tool in "$program" "$shot_check" "$close_window"; do
    [ -x "$tool" ] || { echo "missing $tool (build with the end-to-end tests on)" >&2; exit 2; }
done
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-soak.XXXXXX")
xvfb_pid="" app_pid=""

source "$root/tests/e2e/e2e-lib.sh"
e2e_clean_up_on_exit "$work" "$out" soak
e2e_start_xvfb "$work"

# "64" is the first row of FFTSize (rows 12 pixels from y = 121); Start
# reads the size from the list.
select_64() { xdotool mousemove --window "$wid" 590 127 click 1; }

e2e_start_recording "$program" "$work/app.log" select_64 # sets app_pid, wid, wx, wy

ticks=$(getconf CLK_TCK)
seconds() { awk -v t="$1" -v hz="$ticks" 'BEGIN { printf "%.2f", t / hz }'; } # ticks to s
status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$app_pid/status"; }
cpu_ticks() { # utime + stime: fields 14 and 15, counted after the ")" that ends the name
    sed -E 's/.*\) //' "/proc/$app_pid/stat" | awk '{ print $12 + $13 }'
}

# VmRSS is the sum of the program's private pages (RssAnon: heap, stacks),
# its mapped files (RssFile) and shared memory (RssShmem: above all the
# buffer pool that the sound server shares with libpulse for the audio).
rss=() anon=() file=() shmem=() cpu=()
sample() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended while recording"
    if xdotool search --name '^(Woops|Ack!)$' >/dev/null 2>&1; then
        fail "a message box came up while recording"
    fi
    rss+=("$(status_kb VmRSS)")
    anon+=("$(status_kb RssAnon)")
    file+=("$(status_kb RssFile)")
    shmem+=("$(status_kb RssShmem)")
    cpu+=("$(cpu_ticks)")
}

echo "soak: recording at N = 64 for $minutes min; program $program"
started=$(date +%s)
sample # minute 0: just after Start
for ((m = 1; m <= minutes; m++)); do
    wait_s=$((started + 60 * m - $(date +%s)))
    [ "$wait_s" -gt 0 ] && sleep "$wait_s"
    sample
    printf 'minute %3d: VmRSS %7d kB (anon %d, shmem %d), CPU %8s s\n' "$m" "${rss[m]}" \
        "${anon[m]}" "${shmem[m]}" "$(seconds "${cpu[m]}")"
done

import -window root "$out/soak.png"
tone_ok=1
"$shot_check" "$out/soak.png" "$wx" "$wy" "$SFFT_TONE_HZ" 64 || tone_ok=0

close_started=$(date +%s%N)
"$close_window" "$wid"
ended_ok=1
e2e_wait_gone "$app_pid" 3 || ended_ok=0
close_ms=$((($(date +%s%N) - close_started) / 1000000))
status=0
if [ "$ended_ok" -eq 1 ]; then
    wait "$app_pid" || status=$?
    app_pid=""
fi

# The table.
echo
printf '%6s %9s %11s %9s %9s %9s %9s %10s\n' minute "VmRSS kB" "since min 1" "anon kB" \
    "file kB" "shmem kB" "CPU s" "CPU s/min"
for ((m = 0; m <= minutes; m++)); do
    per_minute=-
    if [ "$m" -gt 0 ]; then
        per_minute=$(seconds $((cpu[m] - cpu[m - 1])))
    fi
    printf '%6d %9d %11d %9d %9d %9d %9s %10s\n' "$m" "${rss[m]}" $((rss[m] - rss[1])) \
        "${anon[m]}" "${file[m]}" "${shmem[m]}" "$(seconds "${cpu[m]}")" "$per_minute"
done

# The verdict.
verdict=PASS
# The shared pool's pages count in VmRSS as the program first reads each
# one; they belong to the sound server (which holds them anyway), and how
# many get touched depends on how far the server runs ahead of the reader.
# So the limit applies to the program's own memory, VmRSS less RssShmem,
# and the whole VmRSS is shown beside it.
rss_growth=$((rss[minutes] - rss[1]))
shmem_growth=$((shmem[minutes] - shmem[1]))
own_growth=$((rss_growth - shmem_growth))
echo
echo "memory: VmRSS grew by $rss_growth kB from minute 1 to minute $minutes: private" \
    "$((anon[minutes] - anon[1])) kB, files $((file[minutes] - file[1])) kB, the sound" \
    "server's shared pool $shmem_growth kB"
if [ "$own_growth" -lt 1024 ]; then
    echo "memory: the program's own (VmRSS less the shared pool) grew by $own_growth kB (< 1024): ok"
else
    echo "memory: the program's own (VmRSS less the shared pool) grew by $own_growth kB (>= 1024): FAIL"
    verdict=FAIL
fi
increments=()
for ((m = 1; m <= minutes; m++)); do
    increments+=($((cpu[m] - cpu[m - 1])))
done
median=$(printf '%s\n' "${increments[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
steady=1
for inc in "${increments[@]}"; do
    if [ "$median" -le 0 ] || [ $((2 * inc)) -lt "$median" ] || [ "$inc" -gt $((2 * median)) ]; then
        steady=0
    fi
done
median_s=$(seconds "$median")
if [ "$steady" -eq 1 ]; then
    echo "CPU: every minute within half and twice the median of $median_s s: ok"
else
    echo "CPU: a minute outside half and twice the median of $median_s s: FAIL"
    verdict=FAIL
fi
if [ "$tone_ok" -eq 1 ]; then
    echo "tone: at its place after $minutes min: ok"
else
    echo "tone: not at its place after $minutes min (see $out/soak.png): FAIL"
    verdict=FAIL
fi
if [ "$ended_ok" -eq 1 ] && [ "$status" -eq 0 ]; then
    echo "close: the program ended $close_ms ms after the close, status 0: ok"
elif [ "$ended_ok" -eq 1 ]; then
    echo "close: the program ended $close_ms ms after the close, with status $status: FAIL"
    verdict=FAIL
else
    echo "close: the program was still running 3 s after the close: FAIL"
    verdict=FAIL
fi
if [ "$ended_ok" -eq 1 ] && [ "$close_ms" -ge 1000 ]; then
    echo "close: not at once (>= 1000 ms): FAIL"
    verdict=FAIL
fi
echo "verdict: $verdict"
[ "$verdict" = PASS ]
