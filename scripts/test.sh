#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the capture layer under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# Sanitizer reports fail the run; third-party leaks are listed in the
# suppressions file with the reason for each.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp

summary=()
run_suite() { # name build-dir ctest-args...
    local name=$1 dir=$2
    shift 2
    echo "=== $name ==="
    if ctest --test-dir "$dir" -j "$jobs" --timeout 300 "$@" | tee "$dir/ctest.log"; then
        summary+=("$name: $(grep -E 'tests passed' "$dir/ctest.log" | tail -n 1)")
    else
        summary+=("$name: FAILED")
        status=1
    fi
}

status=0
# The run command shares this build directory with tests and benchmarks off;
# turn them back on whatever its cache says.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSFFT_BUILD_TESTS=ON -DSFFT_BUILD_BENCH=ON -DSFFT_E2E_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
run_suite "tests" build

# With the end-to-end tests: the real program under Xvfb, random hands on
# its window included, must leave no sanitizer report.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSFFT_SANITIZE=ON -DSFFT_BUILD_BENCH=OFF -DSFFT_E2E_TESTS=ON >/dev/null
cmake --build build-asan -j "$jobs"
run_suite "tests under ASan+UBSan" build-asan

# The capture layer is where threads meet: its test programs again under
# ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSFFT_TSAN=ON -DSFFT_BUILD_BENCH=OFF -DSFFT_E2E_TESTS=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target test-capture test-capture-real test-pulse-real test-wave-in-choice
run_suite "capture tests under TSan" build-tsan -L capture

echo
printf '%s\n' "${summary[@]}"
# The combined count, as one closing line.
passed=0 failed=0
for dir in build build-asan build-tsan; do
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$dir/ctest.log" | tail -n 1 || true)
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
    if [ -z "$line" ]; then status=1; continue; fi
    passed=$((passed + total - bad))
    failed=$((failed + bad))
done
echo "$passed passed, $failed failed"
exit "$status"
