#!/usr/bin/env bash
# Fails, naming file and line, when a source under src/ includes a header from a layer above its
# own. Layers, bottom up: files, engine, formats, storage, session, devices, ui/controls,
# ui/screen, then app and plugin side by side (neither includes the other). A folder's
# sub-folders belong to its layer. Includes that name no file under src/ (JUCE, generated
# BinaryData.h) are not ours to check.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=(
  [files]=0 [engine]=1 [formats]=2 [storage]=3 [session]=4 [devices]=5
  [ui/controls]=6 [ui/screen]=7 [app]=8 [plugin]=8)

layer_of() { # path relative to src/ -> its layer, or nothing
  local path=$1
  case $path in
    ui/controls/*) echo ui/controls ;;
    ui/screen/*) echo ui/screen ;;
    */*) local top=${path%%/*}; [ -n "${rank[$top]+x}" ] && echo "$top" ;;
  esac
  return 0
}

faults=0
while IFS= read -r file; do
  own=$(layer_of "${file#src/}")
  if [ -z "$own" ]; then
    echo "$file: in no layer (add its folder to scripts/check-includes.sh)"
    faults=$((faults + 1))
    continue
  fi
  while IFS=: read -r line target; do
    [ -f "src/$target" ] || continue
    theirs=$(layer_of "$target")
    [ -n "$theirs" ] || continue
    if [ "$theirs" != "$own" ] && [ "${rank[$theirs]}" -ge "${rank[$own]}" ]; then
      echo "$file:$line: includes \"$target\": $own may not reach $theirs"
      faults=$((faults + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$faults" -gt 0 ]; then
  echo "$faults fault(s) in the layering of src/"
  exit 1
fi
echo "includes: every file stays within its layer and those below it"
