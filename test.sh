#!/usr/bin/env bash
# Installs what the tests need, builds everything with all cores and runs the whole suite:
# a normal build, then the core tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the concurrency tests under ThreadSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh --with-tests

jobs=$(nproc)
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

configure_and_build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
}

echo "== build and run all tests"
configure_and_build build
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_build build-asan -DMVS_SANITIZE=address -DMVS_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== concurrency tests under ThreadSanitizer"
configure_and_build build-tsan -DMVS_SANITIZE=thread -DMVS_BUILD_BENCH=OFF
# Some kernels randomise mappings beyond what TSan accepts; run without that randomisation.
tsan_prefix=()
if command -v setarch >/dev/null 2>&1; then tsan_prefix=(setarch "$(uname -m)" -R); fi
"${tsan_prefix[@]}" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R "Concurrency\." --no-tests=ignore

echo "== fuzz targets: a short smoke run of each (clang, AddressSanitizer + UndefinedBehaviorSanitizer)"
CC=clang-14 CXX=clang++-14 configure_and_build build-fuzz -DMVS_BUILD_FUZZ=ON -DMVS_BUILD_TESTS=OFF -DMVS_BUILD_BENCH=OFF
for target in build-fuzz/fuzz/mvs_fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/mvs_fuzz_}
  work=$(mktemp -d) # libFuzzer adds new inputs to its first corpus folder; keep the seeds clean
  seeds=()
  if [ -d "fuzz/corpus/$name" ]; then seeds=("fuzz/corpus/$name"); fi
  "$target" -max_total_time=20 -timeout=10 -rss_limit_mb=4096 "$work" "${seeds[@]}"
  rm -rf "$work"
done
