#!/usr/bin/env bash
# Installs what the tests need, builds everything with all cores (MVS_JOBS to use fewer) and
# runs the whole suite: a normal build with every benchmark run once briefly, then the core
# tests again under AddressSanitizer + UndefinedBehaviorSanitizer, then the concurrency tests
# under ThreadSanitizer, then a short deterministic run of every fuzz target.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

echo "== layering: no source includes from a layer above its own"
bash scripts/check-includes.sh

bash scripts/install-deps.sh --with-tests

jobs=${MVS_JOBS:-$(nproc)}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# Component tests need an X display (windows, menus, message boxes); none exists in CI.
# One Xvfb serves the whole run and is stopped on every way out of this script.
xvfb_pid=""
stop_services() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap stop_services EXIT
start_display() {
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -ac 3>"$fd_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
  if [ ! -s "$fd_file" ]; then echo "Xvfb did not start"; exit 1; fi
  export DISPLAY=":$(head -n 1 "$fd_file")"
  rm -f "$fd_file"
  echo "display $DISPLAY (Xvfb)"
}
start_display

configure_and_build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
}

echo "== build and run all tests"
configure_and_build build
ctest --test-dir build --output-on-failure -j "$jobs" 2>&1 | tee build/ctest-summary.log
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' build/ctest-summary.log | tail -n 1)

echo "== every benchmark once, briefly: each must still build, run and exit cleanly"
for bench in build/bench/mvs_bench_*; do
  [ -x "$bench" ] || continue
  # Fixed-length runs (the JACK device run, the screen's timer load) are cut to a second here.
  if ! MVS_BENCH_SECONDS=1 timeout 300 "$bench" --benchmark_min_time=0.01 > "$bench.log" 2>&1; then
    tail -n 30 "$bench.log"
    echo "benchmark $(basename "$bench") failed"
    exit 1
  fi
  echo "-- $(basename "$bench") ok"
done

echo "== core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_build build-asan -DMVS_SANITIZE=address -DMVS_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== concurrency tests under ThreadSanitizer"
configure_and_build build-tsan -DMVS_SANITIZE=thread -DMVS_BUILD_BENCH=OFF
# Some kernels randomise mappings beyond what TSan accepts; run without that randomisation.
tsan_prefix=()
if command -v setarch >/dev/null 2>&1; then tsan_prefix=(setarch "$(uname -m)" -R); fi
# The plug-in's host tests run here whole: a host calls the plug-in from threads of its own.
"${tsan_prefix[@]}" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R "Concurrency\.|^Plugin(Host|Factory)\." --no-tests=ignore

echo "== fuzz smoke: every fuzz target over its committed seeds (clang, libFuzzer, ASan+UBSan)"
# A fixed seed and run count over fuzz/corpus/<name> (read, never written), with new inputs
# kept in a folder thrown away afterwards: every run replays the same seeds and then makes the
# same number of mutations, so a green main stays green. Long runs that search for new faults:
# scripts/fuzz-long.sh.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DMVS_BUILD_FUZZ=ON -DMVS_BUILD_TESTS=OFF -DMVS_BUILD_BENCH=OFF \
  -DMVS_BUILD_PRODUCTS=OFF
cmake --build build-fuzz -j "$jobs"
for target in build-fuzz/fuzz/mvs_fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/mvs_fuzz_}
  echo "-- $name"
  log="build-fuzz/smoke-$name.log"
  scratch=$(mktemp -d)
  seeds=()
  if [ -d "fuzz/corpus/$name" ]; then seeds=("fuzz/corpus/$name"); fi
  runs=20000
  if [ "$name" = sfz ]; then runs=2000; fi # writes and loads files: about 70 inputs a second
  # Without mapping randomisation (as for TSan): pointer values that libFuzzer learns from
  # comparisons would otherwise steer each run differently.
  if ! "${tsan_prefix[@]}" "$target" -seed=1 -runs="${MVS_FUZZ_RUNS:-$runs}" -rss_limit_mb=2048 -timeout=10 \
      "$scratch" "${seeds[@]}" > "$log" 2>&1; then
    rm -rf "$scratch"
    tail -n 60 "$log"
    echo "fuzz target $name failed"
    exit 1
  fi
  rm -rf "$scratch"
  tail -n 1 "$log"
done

echo "summary: ${total:-0} passed, 0 failed"
