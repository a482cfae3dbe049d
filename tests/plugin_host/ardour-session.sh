#!/usr/bin/env bash
# ardour-session.sh <bundle> <script.lua> [reopens]
# Ardour's headless Lua session tool hosts the plug-in on its Dummy backend. HOME is a fresh
# folder holding the plug-in in ~/.vst3, Ardour's scan of it, one stored preset of ours and the
# small Lua processor that strikes notes for exports. A script that exports prints "EXPORT
# <folder>" per rendering; each must then sound A4 transposed up 5 semitones (D5).
# With a reopen count (MVS_ARDOUR_REOPENS overrides it) the script runs first with
# MVS_ARDOUR_PHASE=create, then once per reopening, each in a process of its own, with
# MVS_ARDOUR_PHASE=reopen and MVS_ARDOUR_ROUND=1, 2, ...
set -euo pipefail
bundle=$1
script=$2
lua=/usr/bin/ardour7-lua
scanner=/usr/lib/ardour7/ardour-vst3-scanner
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
for needed in "$lua" "$scanner" "$soundfont"; do
  [ -e "$needed" ] || { echo "missing $needed (scripts/install-deps.sh --with-tests)"; exit 1; }
done

home=$(mktemp -d /tmp/mvs-ardour-session-XXXXXX)
trap 'rm -rf "$home"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$home/.vst3" "$home/.config/Marvessa/Player/Presets" "$home/.config/ardour7/scripts" "$home/exports"
cp "$here/ardour-note.lua" "$home/.config/ardour7/scripts/mvs_note.lua"
cp -r "$bundle" "$home/.vst3/"
installed="$home/.vst3/$(basename "$bundle")"
# Ardour trusts a cache entry only when it is newer than the module, in whole seconds.
find "$installed" -exec touch -d "@$(( $(date +%s) - 10 ))" {} +
cat > "$home/.config/Marvessa/Player/Presets/Ardour Piano.mvspreset" <<JSON
{"format": "mvs-preset", "version": 1, "name": "Ardour Piano", "layerCount": 1,
 "layers": [{"file": {"path": "$soundfont", "fileName": "TimGM6mb.sf2"}, "presetIndex": 0, "instrumentName": "Piano"}]}
JSON

# Ardour's session tool lists only plug-ins its scanner has cached; the GUI would scan first too.
HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -q "$installed"
reopens=${3:-0}
[ -n "${3:-}" ] && reopens=${MVS_ARDOUR_REOPENS:-$reopens}
out="$home/session.log"
run() { # phase round
  if ! HOME="$home" MVS_ARDOUR_SESSION="$home/session" MVS_ARDOUR_EXPORTS="$home/exports" \
      MVS_ARDOUR_PHASE="$1" MVS_ARDOUR_ROUND="$2" timeout 240 "$lua" "$script" >"$out.$2" 2>&1; then
    grep -v '^MVS ' "$out.$2"; echo "Ardour's session tool failed ($1 $2)"; exit 1
  fi
  grep -v '^MVS \|^\[ERROR\]: Ignored format' "$out.$2"
  grep -q '^PASS$' "$out.$2" || exit 1
  cat "$out.$2" >>"$out"
}
run create 0
for round in $(seq 1 "$reopens"); do
  run reopen "$round"
done
mapfile -t rendered < <(sed -n 's/^EXPORT //p' "$out")
if [ "${#rendered[@]}" -gt 0 ]; then
  # A4 is 440 Hz; five semitones up.
  python3 "$here/measure-pitch.py" "$(python3 -c 'print(440 * 2 ** (5 / 12))')" "${rendered[@]}"
fi
