#!/usr/bin/env bash
# Installs what building and running need, builds the analyser and starts
# it. Tests and benchmarks are left out of this build: their packages come
# only with scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSFFT_BUILD_TESTS=OFF -DSFFT_BUILD_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target soundcard-fft

exec build/ui/soundcard-fft "$@"
