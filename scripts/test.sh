#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the capture layer under ThreadSanitizer.
# Each build is a preset of CMakePresets.json (default, asan, tsan), whose
# test presets carry the sanitizers' options.
#
#   test.sh          everything, as CI runs it
#   test.sh quick    only the normal build and its tests, for everyday work
#
# Prints how long each stage took, then one closing line "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-all} in
all) presets=(default asan tsan) ;;
quick) presets=(default) ;;
*)
    echo "usage: $0 [quick]" >&2
    exit 2
    ;;
esac

timings=()
stage_started=0
stage() { # name: starts timing the next stage
    stage_started=$(date +%s)
    stage_name=$1
}
stage_done() {
    timings+=("$(printf '%-34s %4d s' "$stage_name" $(($(date +%s) - stage_started)))")
}
started=$(date +%s)

stage "installing"
bash scripts/install-deps.sh test
stage_done

jobs=$(nproc)
# Most tests wait on real time rather than compute (a private server's tone,
# a block that records, a window polled), and each has its own servers,
# display and runtime folder: several run side by side on each core.
test_jobs=$((4 * jobs))
[ "$test_jobs" -le 16 ] || test_jobs=16
declare -A title=(
    [default]="tests"
    [asan]="tests under ASan+UBSan"
    [tsan]="capture tests under TSan"
)
declare -A dir=([default]=build [asan]=build-asan [tsan]=build-tsan)

summary=()
status=0
for preset in "${presets[@]}"; do
    stage "build $preset (${dir[$preset]}/)"
    # The run command's preset shares build/ with tests and benchmarks off;
    # configuring the preset turns them back on whatever the cache says.
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    stage_done

    stage "${title[$preset]}"
    echo "=== ${title[$preset]} ==="
    log=${dir[$preset]}/ctest.log
    if ctest --preset "$preset" -j "$test_jobs" | tee "$log"; then
        summary+=("${title[$preset]}: $(grep -E 'tests passed' "$log" | tail -n 1)")
    else
        summary+=("${title[$preset]}: FAILED")
        status=1
    fi
    stage_done
done

echo
echo "Time of each stage:"
printf '  %s\n' "${timings[@]}"
printf '  %-34s %4d s\n' "whole run" $(($(date +%s) - started))
echo
printf '%s\n' "${summary[@]}"
# The combined count, as one closing line.
passed=0 failed=0
for preset in "${presets[@]}"; do
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' \
        "${dir[$preset]}/ctest.log" | tail -n 1 || true)
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
    if [ -z "$line" ]; then
        status=1
        continue
    fi
    passed=$((passed + total - bad))
    failed=$((failed + bad))
done
echo "$passed passed, $failed failed"
exit "$status"
