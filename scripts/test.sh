#!/usr/bin/env bash
# Installs what the build and the tests need, builds the release preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
cmake --preset release
cmake --build --preset release
ctest --preset release
