#!/usr/bin/env bash
# check-no-devices.sh <plug-in .so>
# The host owns a plug-in's audio and MIDI: nothing of the standalone program's device layer
# (device host, JACK device type, MIDI manager) may be linked into the module.
set -euo pipefail
so=$1
[ -f "$so" ] || { echo "no plug-in module at $so"; exit 1; }

found=$(nm -C "$so" | grep -E ' mvs::(AudioDeviceHost|HostDeviceManager|JackDeviceType|JackWorker|MidiManager)\b' || true)
if [ -n "$found" ]; then
  echo "the plug-in links the program's device layer:"
  head -n 20 <<<"$found"
  exit 1
fi
echo "$(basename "$so") holds nothing of the device layer"
