#!/usr/bin/env bash
# Writes docs/screenshot.png: the game built (release, as tools/play.sh builds it, into BUILD, default
# build/) plays a new player into the cabin under a private virtual display, and the shot of the
# cabin is scaled down into the picture the README shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-"$root/build"}
"$root/tools/bootstrap.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target Corvane
# The system's Python, where Debian's python3-pil is installed.
python=${PYTHON:-$( [ -x /usr/bin/python3 ] && echo /usr/bin/python3 || echo python3 )}
"$python" "$root/tests/playthrough/playthrough.py" screenshot \
  --game "$build/Corvane.app/Contents/MacOS/Corvane" --xvfb "$root/tests/Src/Game/shell/with_xvfb.sh" \
  --layout "$build/demo/layout.json" --work "$build/screenshot" --out "$root/docs/screenshot.png"
