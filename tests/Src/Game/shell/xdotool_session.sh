#!/bin/sh
# Runs on a virtual X display: starts the game, drives it with real X input, and quits with Ctrl+Q.
# Prints the game's output and its exit code.
game="$1"
out="$2"
"$game" > "$out" 2>&1 &
pid=$!
for i in $(seq 1 100); do
  win=$(xdotool search --name '^Vellmoor$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.1
done
if [ -z "$win" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  echo "exit=no-window"
  exit 0
fi
sleep 0.5
xdotool windowfocus --sync "$win" 2>/dev/null
# The press waits for the pointer motion to be taken: on a loaded machine a press sent with the
# warp could reach the window before it knew the pointer was inside.
xdotool mousemove --window "$win" 200 30
sleep 0.3
xdotool click 1
sleep 0.3
xdotool type --delay 50 "hi"
sleep 0.3
xdotool key ctrl+q
wait "$pid"
echo "exit=$?"
