#!/usr/bin/env bash
# Set-up, sanitizer build and every test: the one command CI runs. JOBS sets the parallelism of
# the build and of the tests (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/bootstrap.sh"
build="$root/build-test"
# A first build (the sanitizer build, the fuzz build, the tests' files) takes about 8 GB: say so
# up front rather than through a compiler's write error halfway through it.
if [ ! -d "$build" ]; then
  free_gb=$(df -Pk "$root" | awk 'NR == 2 { print int($4 / 1048576) }')
  [ "$free_gb" -ge 9 ] || echo "warning: only $free_gb GB free under $root; a first test build needs about 8 GB" >&2
fi
jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# A bounded fuzz run of every reader (clang's libFuzzer), FUZZ_SECONDS per target and JOBS targets
# side by side, before the tests so that CTest's summary is the last thing printed.
FUZZ_JOBS="$jobs" "$root/tools/fuzz.sh" "${FUZZ_SECONDS:-30}" > "$build/fuzz.log" 2>&1 ||
  { tail -80 "$build/fuzz.log"; echo "fuzz run failed"; exit 1; }
grep '^fuzz ' "$build/fuzz.log" || true
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
