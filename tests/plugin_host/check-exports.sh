#!/usr/bin/env bash
# check-exports.sh <plug-in .so>
# A Linux VST3 host looks up ModuleEntry, ModuleExit and GetPluginFactory; nothing of our own or
# of JUCE may be exported besides (two JUCE plug-ins in one host must never bind to each other's
# symbols); and every undefined symbol must resolve against the libraries the module names.
set -euo pipefail
so=$1
[ -f "$so" ] || { echo "no plug-in module at $so"; exit 1; }

exports=$(nm -D --defined-only "$so")
for symbol in GetPluginFactory ModuleEntry ModuleExit; do
  if ! grep -Eq "^[0-9a-f]+ T ${symbol}\$" <<<"$exports"; then
    echo "missing export: $symbol"
    exit 1
  fi
done

# Only names of those namespaces themselves: standard templates over their types (std::...<juce::X>)
# are weak copies every module may carry.
leaked=$(nm -DC --defined-only "$so" \
  | grep -E '^[0-9a-f]+ [A-Za-z] ((vtable|typeinfo|typeinfo name|VTT|guard variable) for )?(juce|mvs|Steinberg)::' || true)
if [ -n "$leaked" ]; then
  echo "symbols of our own or of the framework are exported:"
  head -n 20 <<<"$leaked"
  exit 1
fi

unresolved=$(ldd -r "$so" 2>&1 | grep -E 'undefined symbol|not found' || true)
if [ -n "$unresolved" ]; then
  echo "unresolved at load time:"
  echo "$unresolved"
  exit 1
fi
echo "exports and links of $(basename "$so") are as a host expects"
