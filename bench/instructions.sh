#!/usr/bin/env bash
# Instruction counts of whole `ppt7` processes under valgrind's callgrind
# (deterministic, so runs can be compared with each other):
#
#   1. ppt7 text on a generated text-heavy deck (compound file);
#   2. ppt7 text on the real sample ../shared/corpus/PPT95.ppt, when present;
#   3. ppt7 batch over COPIES copies of each of those files, total and per
#      copy, and the marginal cost of a copy: (total(COPIES) - total(1)) /
#      (COPIES - 1), which leaves out the start of the process.
#
# Every count is the whole process: the dynamic loader, library start-up and
# every thread, children included (--trace-children=yes).
#
# Usage: bench/instructions.sh [BUILD_DIR]       (default: build/release)
# Environment: PPT7_INSTR_SLIDES   slides of the generated deck (default 100)
#              PPT7_INSTR_COPIES   copies for ppt7 batch (default 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
slides=${PPT7_INSTR_SLIDES:-100}
copies=${PPT7_INSTR_COPIES:-20}
ppt7=$build/bin/ppt7
make_deck=$build/bin/bench_make_deck
corpus=$root/../shared/corpus/PPT95.ppt

for tool in valgrind "$ppt7" "$make_deck"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "instructions.sh: $tool is missing (build the release preset; apt-get install valgrind)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/measure.sh"

report() {  # label, instructions, [copies]
  if [ $# -ge 3 ]; then
    printf '%-44s %14d   %12d per copy\n' "$1" "$2" $(( $2 / $3 ))
  else
    printf '%-44s %14d\n' "$1" "$2"
  fi
}

# ppt7 batch over n copies of a file: prints the total.
batch() {  # file, n
  rm -rf "$work/in" "$work/out"
  mkdir -p "$work/in" "$work/out"
  for i in $(seq -w 1 "$2"); do cp "$1" "$work/in/copy$i.ppt"; done
  instructions "$ppt7" batch --no-progress --out "$work/out" "$work"/in/*.ppt
}

measure() {  # label, file
  local one many
  report "ppt7 text $1" "$(instructions "$ppt7" text "$2")"
  one=$(batch "$2" 1)
  many=$(batch "$2" "$copies")
  report "ppt7 batch $1, 1 copy" "$one" 1
  report "ppt7 batch $1, $copies copies" "$many" "$copies"
  if [ "$copies" -gt 1 ]; then
    report "ppt7 batch $1, marginal copy" $(( (many - one) / (copies - 1) ))
  fi
}

echo "valgrind $(valgrind --version | sed 's/valgrind-//'), $(nproc) cores, build $build"
"$make_deck" text "$slides" "$work/text.ppt" >/dev/null
measure "text-heavy deck of $slides slides" "$work/text.ppt"
if [ -f "$corpus" ]; then
  measure "PPT95.ppt" "$corpus"
else
  echo "PPT95.ppt: absent ($corpus), not measured"
fi
