#!/usr/bin/env bash
# Long fuzz runs, on request only (test.sh runs a short deterministic smoke instead).
#
#   scripts/fuzz-long.sh [--seconds N] [TARGET...]     TARGET: sfz, state, stored_json, ...
#
# Builds the fuzz targets (clang, libFuzzer, ASan+UBSan) in build-fuzz, then runs each named
# target (all when none is named), one after the other, for N seconds (default 600) on a
# random seed. New inputs grow a corpus of its own, build-fuzz/long-corpus/<target>, started
# from the committed seeds in fuzz/corpus/<target>, which are read and never written; a crash
# leaves its input in build-fuzz/findings/. Add each finding, once mended, to fuzz/corpus/<target>
# with a test that reproduces it. Exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

jobs=${MVS_JOBS:-$(nproc)}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DMVS_BUILD_FUZZ=ON -DMVS_BUILD_TESTS=OFF \
  -DMVS_BUILD_BENCH=OFF -DMVS_BUILD_PRODUCTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"

if [ ${#targets[@]} -eq 0 ]; then
  for binary in build-fuzz/fuzz/mvs_fuzz_*; do [ -x "$binary" ] && targets+=("${binary##*/mvs_fuzz_}"); done
fi

mkdir -p build-fuzz/findings
failed=0
for name in "${targets[@]}"; do
  binary="build-fuzz/fuzz/mvs_fuzz_$name"
  if [ ! -x "$binary" ]; then echo "no fuzz target $name"; failed=1; continue; fi
  corpus="build-fuzz/long-corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  if [ -d "fuzz/corpus/$name" ]; then seeds=("fuzz/corpus/$name"); fi
  log="build-fuzz/long-$name.log"
  echo "-- $name for ${seconds} s (log: $log)"
  if "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    grep -E '^#[0-9]+.*(DONE|pulse)' "$log" | tail -n 1 || true
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" || true
  else
    failed=1
    grep -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|Test unit written|ALARM|out-of-memory' "$log" | head -n 20 || true
    echo "fuzz target $name found a fault"
  fi
done
exit "$failed"
