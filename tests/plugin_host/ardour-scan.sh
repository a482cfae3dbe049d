#!/usr/bin/env bash
# ardour-scan.sh <bundle>
# Ardour's own VST3 scanner loads the bundle (ModuleEntry, the factory, an instance of the
# processor) and writes what it read into its cache; the cache must hold our description.
set -euo pipefail
bundle=$1
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || { echo "Ardour's VST3 scanner is not installed (scripts/install-deps.sh --with-tests)"; exit 1; }

home=$(mktemp -d /tmp/mvs-ardour-scan-XXXXXX)
trap 'rm -rf "$home"' EXIT
HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f "$bundle"

cache=$(find "$home/.cache/ardour7/vst" -name '*.v3i' | head -n 1)
[ -n "$cache" ] || { echo "the scanner wrote no cache entry"; exit 1; }
cat "$cache"

expect() { # attribute value
  if ! grep -q " $1=\"$2\"" "$cache"; then
    echo "scanner cache: expected $1=\"$2\""
    exit 1
  fi
}
expect name "Marvessa Player"
expect vendor "Marvessa"
expect category "Instrument|Synth|Sampler"
expect version "1.1.0"
expect sdk-version "VST 3.7.2"
expect url ""
expect email ""
expect n_inputs 0
expect n_outputs 2
expect n_midi_inputs 1
expect n_midi_outputs 0
echo "Ardour's scanner reads the plug-in as published"
