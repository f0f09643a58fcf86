#!/usr/bin/env bash
# Set-up, release build of the game (and of the tools its build needs, no tests) and its start.
# JOBS sets the build's parallelism (default: all cores); CORVANE_SCREEN the size of the virtual
# screen used when there is no display (default 1920x1080).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/bootstrap.sh"
build="$root/build"
jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF
# The game's target depends on whatever it needs built before it starts.
cmake --build "$build" -j "$jobs" --target Corvane
game="$build/Corvane.app/Contents/MacOS/Corvane"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under Xvfb."
  exec xvfb-run -a -s "-screen 0 ${CORVANE_SCREEN:-1920x1080}x24" "$game" "$@"
fi
exec "$game" "$@"
