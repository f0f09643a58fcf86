#!/usr/bin/env bash
# Builds the layered image decoder's libFuzzer target with clang and runs it for a bounded time,
# seeded with the generated fixtures and the real files. Usage: fuzz_psd.sh [seconds, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz_psd: clang++ is missing, fuzzing skipped" >&2
  exit 0
fi
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON -DCORVANE_BENCH=OFF >/dev/null
cmake --build "$build" --target psd_fuzz psd_fixtures -j "${FUZZ_JOBS:-6}"
corpus="$build/psd-corpus"
mkdir -p "$corpus"
cp -n "$build"/tests/Corvane/Core/Psd/generated/*.psd "$corpus"/ 2>/dev/null || true
cp -n "$root"/../shared/fixtures/psd/*.psd "$corpus"/ 2>/dev/null || true
# Block seeds: the first byte picks the reader, in the target's order of keys.
keys=(levl curv brit blnc hue2 selc thrs nvrt post mixr grdm phfl tySh SoCo GdFl PtFl lrFX lfx2 Patt)
for i in "${!keys[@]}"; do
  for f in "$build"/tests/Corvane/Core/Psd/generated/"${keys[$i]}"*.bin; do
    [ -e "$f" ] || continue
    { printf "\\x$(printf %02x "$i")"; cat "$f"; } >"$corpus/block-$(basename "$f")"
  done
done
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# -rss_limit_mb/-malloc_limit_mb: no input may make the decoder ask for more than 2 GiB.
"$build/tests/Corvane/Core/Psd/psd_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
  -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1 "$corpus"
