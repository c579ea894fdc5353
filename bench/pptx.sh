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

decks=()
if [ -f "$corpus" ]; then decks+=("$corpus"); fi
for kind in text shape picture; do
  for slides in 10 100 1000; do
    "$build/bin/bench_make_deck" "$kind" "$slides" "$work/$kind-$slides.ppt" >/dev/null
    decks+=("$work/$kind-$slides.ppt")
  done
done

instructions() {
  rm -f "$work"/cg.*
  valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$work/cg.%p" "$@" >/dev/null 2>"$work/vg.log"
  grep -h "summary:" "$work"/cg.* | awk '{ s += $2 } END { printf "%.0f\n", s }'
}

cpu() {  # the best user + system milliseconds of five runs, and the peak resident KB
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys
best, peak = None, 0
for _ in range(5):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    ms = (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000
    best = ms if best is None else min(best, ms)
    peak = max(peak, after.ru_maxrss)
print(f"{best:.0f} {peak}")
PY
}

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
