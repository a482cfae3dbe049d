#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again:
# packages already present are skipped, and apt is only asked when something is missing.
set -euo pipefail

build_packages=(
  build-essential cmake ninja-build pkg-config ccache git
  juce-modules-source
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
  libxrandr-dev libxrender-dev libgl-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool x11-utils jackd2 lame strace python3 patch
  timgm6mb-soundfont fluid-soundfont-gs fluidr3mono-gm-soundfont
  ardour
)

# What a build of the benchmarks alone needs (-DMVS_BUILD_TESTS=OFF) and the fonts they read;
# only the benchmarks read the 148 MB FluidR3_GM, tests never need it. fluidsynth is the
# reference player that bench/against-fluidsynth.py measures the engine against.
bench_packages=(
  libbenchmark-dev
  fluid-soundfont-gm timgm6mb-soundfont
  fluidsynth python3
)

wanted=("${build_packages[@]}")
for arg in "$@"; do
  case "$arg" in
    --with-tests) wanted+=("${test_packages[@]}") ;;
    --with-bench) wanted+=("${bench_packages[@]}") ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

# Installing needs root: run as root, or as a user who may use sudo.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: installing them needs root; run this script as root (sudo is not installed)" >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks about real-time priority during install; answer it up front.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
