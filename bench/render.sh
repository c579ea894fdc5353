#!/usr/bin/env bash
# What drawing costs: `ppt7 render --format pdf` as whole processes.
#
#   1. instructions (callgrind, every thread) and CPU time (user + system,
#      the best of five runs) of PPT95.ppt, when present, and of generated
#      text-, shape- and picture-heavy decks, decks of a screenshot a
#      slide and text decks over a master's logo (a metafile of a mask and
#      an image a unit outside its window), of 10 and 100 slides, with
#      the peak resident memory (GNU time), to show the cost per slide and
#      that memory stays flat;
#   2. `ppt7 batch --to pdf` over COPIES copies of PPT95.ppt (or of the
#      generated text deck) with one job per processor: wall time and files
#      per second.
#
# Usage: bench/render.sh [BUILD_DIR] [COPIES]      (defaults: build/release, 2000;
#        COPIES 0 leaves the batch out)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
copies=${2:-2000}
ppt7=$build/bin/ppt7
corpus=$root/../shared/corpus/PPT95.ppt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/measure.sh"

decks=()
if [ -f "$corpus" ]; then decks+=("$corpus"); fi
for kind in text shape picture screenshot logo; do
  for slides in 10 100; do
    "$build/bin/bench_make_deck" "$kind" "$slides" "$work/$kind-$slides.ppt" >/dev/null
    decks+=("$work/$kind-$slides.ppt")
  done
done

printf '%-22s %7s %14s %12s %9s %9s\n' deck slides instructions "instr/slide" "cpu ms" "peak KB"
for deck in "${decks[@]}"; do
  slides=$("$ppt7" info --json "$deck" | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["slides"])')
  n=$(instructions "$ppt7" render "$deck" -o "$work/out")
  read -r ms kb < <(cpu "$ppt7" render "$deck" -o "$work/out")
  printf '%-22s %7d %14s %12d %9s %9s\n' "$(basename "$deck")" "$slides" "$n" $(( n / slides )) "$ms" "$kb"
done

if [ "$copies" -eq 0 ]; then exit 0; fi
file=${decks[0]}
mkdir "$work/in"
for i in $(seq -w 1 "$copies"); do ln -s "$file" "$work/in/copy$i.ppt"; done
cores=$(nproc)
rm -rf "$work/out"
start=$(date +%s%N)
"$ppt7" batch --to pdf -j"$cores" --no-progress --out "$work/out" "$work"/in/*.ppt >/dev/null 2>&1
end=$(date +%s%N)
ok=$(grep -c '"status":"ok"' "$work/out/manifest.jsonl" || true)
awk -v n="$copies" -v ns=$(( end - start )) -v j="$cores" -v ok="$ok" -v f="$(basename "$file")" \
  'BEGIN { printf "ppt7 batch --to pdf over %d copies of %s, -j%d: %.1f s, %.1f files/s, %d ok\n", n, f, j, ns / 1e9, n / (ns / 1e9), ok }'
