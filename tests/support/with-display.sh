#!/usr/bin/env bash
# Runs one test program on an X display of its own (a private Xvfb). GUI tests run in parallel:
# on a shared display one process's window takes the focus from another's, and JUCE closes a
# popup menu whose process lost the focus, so every GUI test gets a server to itself. Listing
# the tests needs no display.
set -u
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac

fd_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -ac 3>"$fd_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$fd_file"' EXIT
for _ in $(seq 1 200); do
  [ -s "$fd_file" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$fd_file" ]; then
  echo "with-display: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$fd_file")"
"$@"
