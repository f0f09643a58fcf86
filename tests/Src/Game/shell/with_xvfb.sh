#!/bin/sh
# Runs a command on a private virtual X display: with_xvfb.sh [WIDTHxHEIGHT] command...
# The screen is 1920 x 1080 unless a size comes first. The server chooses a free display number
# itself (-displayfd), so any number of these can start at the same time.
set -u
size=1920x1080
case "${1:-}" in
  [0-9]*x[0-9]*) size=$1; shift ;;
esac
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
i=0
while [ ! -s "$dir/display" ]; do
  i=$((i + 1))
  if [ "$i" -gt 200 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "with_xvfb: the X server did not start" >&2
    cat "$dir/xvfb.log" >&2
    rm -rf "$dir"
    exit 125
  fi
  sleep 0.05
done
# The game keeps its user data in the private folder too, never in the real home, unless the caller
# chose the folders (to seed the player data and read it afterwards).
XDG_DATA_HOME="${XDG_DATA_HOME:-$dir/data}" XDG_CACHE_HOME="${XDG_CACHE_HOME:-$dir/cache}" DISPLAY=":$(head -n 1 "$dir/display")" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
