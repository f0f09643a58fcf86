#!/bin/sh
# Runs on a virtual X display: starts the game, drives it with real X input, and quits with Ctrl+Q.
# Each step waits for the game's own report of the one before (the input trace, CORVANE_TRACE_INPUT),
# never for a length of time. Prints the game's output and its exit code.
game="$1"
out="$2"
"$game" > "$out" 2>&1 &
pid=$!

# Waits until the game's output holds the line, as long as the game runs (60 s at most).
wait_for() {
  i=0
  until grep -qxF -- "$1" "$out"; do
    i=$((i + 1))
    if [ "$i" -gt 3000 ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "waited in vain for: $1"
      return 1
    fi
    sleep 0.02
  done
}

win=$(timeout 60 xdotool search --sync --name '^Vellmoor$' 2>/dev/null | head -n 1)
if [ -z "$win" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  echo "exit=no-window"
  exit 0
fi
xdotool windowfocus --sync "$win" 2>/dev/null
# The press goes once the game has taken the pointer's motion: on a loaded machine a press sent
# with the warp could reach the window before it knew the pointer was inside.
xdotool mousemove --window "$win" 200 30
wait_for "MouseMove(29 : 30)" &&
  xdotool click 1 &&
  wait_for "MouseUp(29 : 30, left)" &&
  xdotool type --delay 50 "hi" &&
  wait_for "KeyChar('i')"
xdotool key ctrl+q
wait "$pid"
echo "exit=$?"
