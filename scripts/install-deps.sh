#!/usr/bin/env bash
# Installs the Debian 12 packages that ppt7filter needs: those of the build and
# the command (scripts/demo.sh), and with --tests those the tests need as well
# (scripts/test.sh): clang for the fuzzers, valgrind, clang-tidy, Chromium for
# the viewer's tests, poppler-utils to read PDFs, Dask and pandas for the
# distributed batch, and the Windows build with Wine and its i386 half.
set -euo pipefail
tests=0
case "${1:-}" in
  --tests) tests=1 ;;
  "") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libgsf-1-dev libcli11-dev nlohmann-json3-dev
  clang libclang-rt-14-dev valgrind
  clang-tidy
  libzip-dev libxml2-dev libxml2-utils libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libpng-dev zlib1g-dev fonts-liberation2 fonts-dejavu-core
  chromium poppler-utils
  pybind11-dev python3-dev python3-distributed python3-pandas python3-pytest python3-setuptools
  # The Windows build (presets win32, win64) and its tests under Wine.
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 wine32:i386
)
# What only the tests need, left out of the main job's set-up.
tests_only=(
  clang libclang-rt-14-dev valgrind clang-tidy chromium poppler-utils
  python3-distributed python3-pandas python3-pytest python3-setuptools
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 wine32:i386
)
if [ "$tests" -eq 0 ]; then
  kept=()
  for p in "${packages[@]}"; do
    [[ " ${tests_only[*]} " == *" $p "* ]] || kept+=("$p")
  done
  packages=("${kept[@]}")
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Wine's 32-bit half comes from the i386 architecture (for the tests only).
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
