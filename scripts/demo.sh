#!/usr/bin/env bash
# The main job: installs what is needed, builds the release preset (which also
# makes the sample deck examples/sample.ppt) and shows what ppt7 reads in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
sample=build/release/examples/sample.ppt
echo "== ppt7 text $sample"
build/release/bin/ppt7 text "$sample"
echo
echo "== ppt7 info $sample"
build/release/bin/ppt7 info "$sample"
