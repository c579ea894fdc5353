#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing ppt7filter need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libgsf-1-dev libcli11-dev nlohmann-json3-dev
  clang libclang-rt-14-dev valgrind
  clang-tidy
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev libwmf-dev fonts-liberation2 fonts-dejavu-core
  chromium poppler-utils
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
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
