#!/usr/bin/env bash
# What writing packages costs: `ppt7 pptx` beside `ppt7 render --format pdf`
# of the same deck, as whole processes: instructions (callgrind, every
# thread), CPU time (user + system, the best of five runs) and peak resident
# memory, of PPT95.ppt when present and of the generated text-, shape- and
# picture-heavy decks of 10, 100 and 1,000 slides (memory flat in the slide
# count is the goal).
#
# Usage: bench/pptx.sh [BUILD_DIR]      (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
ppt7=$build/bin/ppt7
corpus=$root/../shared/corpus/PPT95.ppt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/measure.sh"

decks=()
if [ -f "$corpus" ]; then decks+=("$corpus"); fi
for kind in text shape picture; do
  for slides in 10 100 1000; do
    "$build/bin/bench_make_deck" "$kind" "$slides" "$work/$kind-$slides.ppt" >/dev/null
    decks+=("$work/$kind-$slides.ppt")
  done
done

printf '%-18s %6s | %14s %8s %8s %8s | %14s %8s %8s\n' deck slides "pptx instr" "cpu ms" "peak KB" "bytes" \
  "pdf instr" "cpu ms" "peak KB"
for deck in "${decks[@]}"; do
  slides=$("$ppt7" info --json "$deck" | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["slides"])')
  np=$(instructions "$ppt7" pptx "$deck" -o "$work/out.pptx")
  read -r msp kbp < <(cpu "$ppt7" pptx "$deck" -o "$work/out.pptx")
  size=$(stat -c %s "$work/out.pptx")
  nd=$(instructions "$ppt7" render "$deck" -o "$work/pdf")
  read -r msd kbd < <(cpu "$ppt7" render "$deck" -o "$work/pdf")
  printf '%-18s %6d | %14s %8s %8s %8s | %14s %8s %8s\n' "$(basename "$deck")" "$slides" "$np" "$msp" "$kbp" "$size" \
    "$nd" "$msd" "$kbd"
done
