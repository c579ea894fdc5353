#!/usr/bin/env bash
# The main job: installs what the build and the command need (not the tests'
# tools), builds the release preset (which also makes the sample deck
# examples/sample.ppt) and shows what ppt7 reads in it and draws of it.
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
echo "== ppt7 grep -i picture $sample (which slide says it)"
build/release/bin/ppt7 grep -i picture "$sample" || true
echo
echo "== ppt7 render $sample (the slides drawn)"
out=build/release/examples/rendered
build/release/bin/ppt7 render "$sample" -o "$out" --format png
build/release/bin/ppt7 render "$sample" -o "$out/sample.pdf"
build/release/bin/ppt7 html "$sample" -o "$out/viewer"
echo
echo "The slides of $sample, drawn as PowerPoint 95 drew them:"
echo "  a PDF, a page a slide:        $out/sample.pdf"
echo "  a PNG picture of each slide:  $(ls "$out"/*.png | tr '\n' ' ')"
echo "  a viewer for the browser:     $out/viewer/index.html"
echo "Try them on your own decks: build/release/bin/ppt7 --help, or man -l docs/ppt7.1."
