#!/usr/bin/env bash
# Runs a command against a JACK server of its own: Debian's jackd2 with the dummy driver
# (paced in real time like a sound card), under a name no other run uses, exported as
# JACK_DEFAULT_SERVER (and MVS_JACK_SERVER) for the command. The server is waited for until
# it accepts clients and is stopped on every way out of this script, a failing or crashing
# command included.
#
#   scripts/with-jack.sh [-r RATE] [-p PERIOD] -- COMMAND [ARGS...]
#
# RATE defaults to 48000 Hz, PERIOD to 256 frames. Server names begin with
# $MVS_JACK_NAME_PREFIX (default "mvs-test-"). As a CTest command:
#   add_test(NAME x COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-jack.sh -- $<TARGET_FILE:prog> ...)
set -euo pipefail

rate=48000
period=256
while [ $# -gt 0 ]; do
  case "$1" in
    -r) rate=$2; shift 2 ;;
    -p) period=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [-r RATE] [-p PERIOD] -- COMMAND [ARGS...]" >&2
  exit 2
fi
command -v jackd >/dev/null || { echo "jackd not found (scripts/install-deps.sh --with-tests)" >&2; exit 2; }

# JACK names client sockets in /dev/shm after the client alone ("JUCEJack" in every JUCE
# program), so runs against different servers can still take each other's sockets. Where
# mounting is allowed (root here and in CI), the run gets a /dev/shm of its own.
if [ -z "${MVS_JACK_PRIVATE_SHM:-}" ] && command -v unshare >/dev/null \
   && unshare -m --propagation private true 2>/dev/null; then
  export MVS_JACK_PRIVATE_SHM=1
  exec unshare -m --propagation private bash -c \
    'mount -t tmpfs -o mode=1777,size=1g mvs-jack-shm /dev/shm 2>/dev/null || true; exec "$0" "$@"' \
    "$0" -r "$rate" -p "$period" -- "$@"
fi

name="${MVS_JACK_NAME_PREFIX:-mvs-test-}$$-$RANDOM$RANDOM"
log=$(mktemp "${TMPDIR:-/tmp}/$name.XXXXXX.log")
jack_pid=""

stop_server() {
  local rc=$?
  if [ -n "$jack_pid" ] && kill -0 "$jack_pid" 2>/dev/null; then
    kill -TERM "$jack_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$jack_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$jack_pid" 2>/dev/null; then
      kill -KILL "$jack_pid" 2>/dev/null || true
      # A killed server leaves its socket and semaphores behind; they carry its unique name.
      rm -f /dev/shm/jack_"$name"_* /dev/shm/jack_sem.*_"$name"_* 2>/dev/null || true
    fi
    wait "$jack_pid" 2>/dev/null || true
  fi
  rm -f "$log"
  exit "$rc"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

JACK_NO_AUDIO_RESERVATION=1 jackd -n "$name" --no-realtime -d dummy -r "$rate" -p "$period" >"$log" 2>&1 &
jack_pid=$!

ready=""
for _ in $(seq 1 200); do
  if ! kill -0 "$jack_pid" 2>/dev/null; then break; fi
  if JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1; then ready=1; break; fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "JACK server $name did not start:" >&2
  cat "$log" >&2
  exit 1
fi

export JACK_DEFAULT_SERVER="$name" MVS_JACK_SERVER="$name"
# In the background, so a signal to this script reaches the trap at once (and is passed on)
# instead of waiting for the command to end.
"$@" &
command_pid=$!
trap 'kill -TERM "$command_pid" 2>/dev/null || true' INT TERM
rc=0
while :; do
  wait "$command_pid" && rc=0 || rc=$?
  kill -0 "$command_pid" 2>/dev/null || break
done
exit "$rc"
