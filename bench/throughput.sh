#!/usr/bin/env bash
# Wall-clock throughput of `ppt7 batch` (plain text) over many copies of one
# presentation, with one job and with one job per processor, to show how the
# command scales with the cores. The copies are symbolic links, so the files
# come from the page cache after the first read; the best of three runs each.
#
# Usage: bench/throughput.sh [FILE] [COPIES] [BUILD_DIR]
#        (defaults: ../shared/corpus/PPT95.ppt, else a generated text deck;
#         2000 copies; build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${3:-$root/build/release}" && pwd)
copies=${2:-2000}
ppt7=$build/bin/ppt7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=${1:-$root/../shared/corpus/PPT95.ppt}
if [ ! -f "$file" ]; then
  file=$work/text.ppt
  "$build/bin/bench_make_deck" text 40 "$file" >/dev/null
fi
file=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")
mkdir "$work/in"
for i in $(seq -w 1 "$copies"); do ln -s "$file" "$work/in/copy$i.ppt"; done

best() {  # jobs: prints the best wall time of three runs, in seconds
  local best="" start end t
  for _ in 1 2 3; do
    rm -rf "$work/out"
    start=$(date +%s%N)
    "$ppt7" batch -j"$1" --no-progress --out "$work/out" "$work"/in/*.ppt >/dev/null 2>&1
    end=$(date +%s%N)
    t=$(( end - start ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

cores=$(nproc)
echo "ppt7 batch over $copies copies of $(basename "$file"), $cores cores"
for jobs in 1 "$cores"; do
  ns=$(best "$jobs")
  awk -v n="$copies" -v ns="$ns" -v j="$jobs" \
    'BEGIN { printf "  -j%-3d %8.3f s   %8.0f files/s   %6.3f ms a file\n", j, ns / 1e9, n / (ns / 1e9), ns / 1e6 / n }'
done
