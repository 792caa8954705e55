#!/usr/bin/env bash
# Runs one scenario of run-wayland.sh: the real program natively on Wayland
# under a private headless sway, against a private PulseAudio server
# (with-pulse-server.sh), or with no sound server at all for no-devices.
#
# sway refuses to run as root. Started as root (a CI machine, a container),
# the test therefore runs as the unprivileged user nobody (uid 65534): the
# compositor, the sound server and the program all as that one user, with a
# HOME, a 0700 XDG_RUNTIME_DIR and a TMPDIR of their own in a fresh
# directory under /tmp. The program, shot-check and the test scripts are
# copied there first, as the build tree may lie where that user cannot
# reach (a clone in /root); the screenshots are copied back to OUT-DIR.
#
# Usage: wayland.sh SCENARIO PROGRAM SHOT-CHECK OUT-DIR
set -euo pipefail

scenario=$1 program=$2 shot_check=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
tests=$(cd "$here/.." && pwd)
mkdir -p "$out"

if [ "$(id -u)" -eq 0 ]; then
    user=65534
    dir=$(mktemp -d /tmp/sfft-wayland.XXXXXX)
    child=""
    finish() {
        local rc=$?
        if [ -n "$child" ]; then
            kill -TERM "$child" 2>/dev/null || true
            wait "$child" 2>/dev/null || true
        fi
        cp -r "$dir/shots/." "$out/" 2>/dev/null || true
        rm -rf "$dir"
        exit "$rc"
    }
    trap finish EXIT
    trap 'exit 130' INT TERM

    mkdir -p "$dir/bin" "$dir/tests/e2e" "$dir/tests/capture" "$dir/home" "$dir/tmp" \
        "$dir/shots"
    mkdir -m 700 "$dir/run"
    cp "$program" "$dir/bin/soundcard-fft"
    cp "$shot_check" "$dir/bin/shot-check"
    cp "$here"/*.sh "$dir/tests/e2e/"
    cp "$tests"/capture/*.sh "$dir/tests/capture/"
    cp "$tests/lsan.supp" "$dir/tests/"
    # A sanitizer's suppressions file named by the caller goes along too.
    for var in LSAN_OPTIONS TSAN_OPTIONS UBSAN_OPTIONS; do
        supp=$(sed -nE 's/(^|.*:)suppressions=([^:]*).*/\2/p' <<<"${!var:-}")
        [ -n "$supp" ] || continue
        cp "$supp" "$dir/tests/$var.supp"
        export "$var=$(sed -E "s#suppressions=[^:]*#suppressions=$dir/tests/$var.supp#" <<<"${!var}")"
    done
    chown -R "$user:$user" "$dir"

    setpriv --reuid="$user" --regid="$user" --clear-groups \
        env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" TMPDIR="$dir/tmp" \
        bash "$dir/tests/e2e/wayland.sh" "$scenario" "$dir/bin/soundcard-fft" \
        "$dir/bin/shot-check" "$dir/shots" &
    child=$!
    status=0
    wait "$child" || status=$?
    child=""
    exit "$status"
fi

if [ "$scenario" = no-devices ]; then
    exec bash "$here/run-wayland.sh" "$scenario" "$program" "$shot_check" "$out"
fi
exec bash "$tests/capture/with-pulse-server.sh" \
    bash "$here/run-wayland.sh" "$scenario" "$program" "$shot_check" "$out"
