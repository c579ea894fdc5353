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
echo
echo "== ppt7 render $sample (the slides drawn)"
build/release/bin/ppt7 render "$sample" -o build/release/examples/rendered --format png
build/release/bin/ppt7 render "$sample" -o build/release/examples/rendered
ls build/release/examples/rendered/*.png build/release/examples/rendered/*.pdf
