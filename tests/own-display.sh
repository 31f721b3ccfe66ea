#!/usr/bin/env bash
# Starts a test program; with KESTRIX_OWN_DISPLAY set, on a virtual X server
# of its own, which ends with it. A test that sends keys to its window, or
# reads the window's pixels from the X server, then shares the keyboard's
# focus and the screen with no one, and such tests run side by side.
# Usage: own-display.sh <test program> [arguments...]
set -u
if [ -z "${KESTRIX_OWN_DISPLAY:-}" ]; then
  exec "$@"
fi
# The server picks a free display itself and writes its number once it takes
# connections: no two tests starting at once can pick the same one. The wait
# ends when it writes the number, or when it ends without (its end closes
# the pipe). It starts in a second alone, in most of a minute on a machine
# busy with other work: the bound only tells a server stuck in its start from
# a slow one.
hang_seconds=600
coproc SERVER { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null; }
server=$SERVER_PID
number=""
read -r -t "$hang_seconds" number <&"${SERVER[0]}"
read_status=$?
if [ -z "$number" ]; then
  if [ "$read_status" -gt 128 ]; then
    echo "own-display.sh: the virtual X server took no connections within $hang_seconds s" >&2
  else
    echo "own-display.sh: the virtual X server ended before it took connections" >&2
  fi
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$number" "$@"
code=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$code"
