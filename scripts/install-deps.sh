#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing ppt7filter need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libgsf-1-dev libcli11-dev nlohmann-json3-dev
  clang libclang-rt-14-dev valgrind
  clang-tidy
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libpng-dev zlib1g-dev fonts-liberation2 fonts-dejavu-core
  chromium poppler-utils
  pybind11-dev python3-dev python3-distributed python3-pandas python3-pytest python3-setuptools
  # The Windows build (presets win32, win64) and its tests under Wine.
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest wine wine64 wine32:i386
)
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
# Wine's 32-bit half comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then $SUDO dpkg --add-architecture i386; fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
