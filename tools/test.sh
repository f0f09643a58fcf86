#!/usr/bin/env bash
# Set-up, sanitizer build and every test: the one command CI runs. JOBS sets the parallelism of
# the build and of the tests (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/bootstrap.sh"
build="$root/build-test"
jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# A bounded fuzz run of the layered image decoder (clang's libFuzzer), before the tests so that
# CTest's summary is the last thing printed.
"$root/tools/fuzz_psd.sh" "${PSD_FUZZ_SECONDS:-60}" > "$build/psd-fuzz.log" 2>&1 ||
  { tail -50 "$build/psd-fuzz.log"; echo "psd fuzz run failed"; exit 1; }
tail -3 "$build/psd-fuzz.log"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
