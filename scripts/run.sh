#!/usr/bin/env bash
# Installs what building and running need, builds the analyser and starts
# it. Tests and benchmarks are left out of this build (the "release" preset
# of CMakePresets.json, in build/): their packages come only with
# scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

exec build/ui/soundcard-fft "$@"
