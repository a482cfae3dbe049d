#!/usr/bin/env bash
# ardour-session.sh <bundle> <script.lua>
# Ardour's headless Lua session tool hosts the plug-in on its Dummy backend. HOME is a fresh
# folder holding the plug-in in ~/.vst3, Ardour's scan of it, and one stored preset of ours.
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
mkdir -p "$home/.vst3" "$home/.config/Marvessa/Player/Presets"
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
out="$home/session.log"
if ! HOME="$home" MVS_ARDOUR_SESSION="$home/session" timeout 240 "$lua" "$script" >"$out" 2>&1; then
  cat "$out"; echo "Ardour's session tool failed"; exit 1
fi
cat "$out"
grep -q '^PASS$' "$out"
