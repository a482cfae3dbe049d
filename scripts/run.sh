#!/usr/bin/env bash
# Installs what the program needs, builds it (Release) and starts it; every argument goes to
# the program (an instrument file to open, or a folder to import). Paths are taken from the
# folder this script is run from.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh"

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMVS_BUILD_TESTS=OFF -DMVS_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target mvs_program
exec "$root/build-release/bin/marvessa-player" "$@"
