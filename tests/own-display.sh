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
# connections: no two tests starting at once can pick the same one.
coproc SERVER { exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null; }
number=""
read -r -t 60 number <&"${SERVER[0]}" || true
if [ -z "$number" ]; then
  echo "own-display.sh: the virtual X server did not start" >&2
  kill "$SERVER_PID" 2>/dev/null
  exit 1
fi
server=$SERVER_PID
DISPLAY=":$number" "$@"
code=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$code"
