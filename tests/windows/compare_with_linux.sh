#!/usr/bin/env bash
# ppt7.exe under Wine writes what the Linux ppt7 writes, byte for byte: every
# subcommand's standard output and exit status (a file named, or on standard
# input), and the files of `pictures`,
# on built decks (the Linux build's sample and benchmark decks, the Windows
# build's sample written through ole32) and on the real sample when present.
#   compare_with_linux.sh WINE-RUN PREFIX PPT7.EXE LINUX-BUILD-DIR WINDOWS-SAMPLE CORPUS-DIR
# Exits 77 (skipped) when the Linux build has no ppt7.
#
# One known difference: the Windows build does not read the file's property
# sets yet (host/toolkit/src/document_properties_windows.cpp). Where the Linux
# output has them, `info` is not compared and the JSON outputs are compared
# with "documentProperties" emptied on both sides; these are counted apart.
set -uo pipefail
wine_run=$1 prefix=$2 exe=$3 linux=$4 windows_sample=$5 corpus=$6
ppt7="$linux/bin/ppt7"
[ -x "$ppt7" ] || { echo "no Linux build at $linux (build the release preset first)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
decks=()
[ -f "$linux/examples/sample.ppt" ] && decks+=("$linux/examples/sample.ppt")
[ -f "$windows_sample" ] && decks+=("$windows_sample")
if [ -x "$linux/bin/bench_make_deck" ]; then
  for kind in text shape picture; do
    "$linux/bin/bench_make_deck" "$kind" 4 "$work/$kind.ppt" && decks+=("$work/$kind.ppt")
    "$linux/bin/bench_make_deck" "$kind" 2 "$work/$kind.stream" --stream && decks+=("$work/$kind.stream")
  done
fi
[ -f "$corpus/PPT95.ppt" ] && decks+=("$corpus/PPT95.ppt")
printf 'not a presentation\n' > "$work/junk.ppt"
decks+=("$work/junk.ppt" "$work/missing.ppt")

# Whether two JSON documents are the same but for their documentProperties.
same_but_properties() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import json, sys
docs = []
for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        d = json.load(f)
    d["documentProperties"] = {}
    docs.append(d)
sys.exit(0 if docs[0] == docs[1] else 1)
PY
}

failures=0 compared=0 known=0
for deck in "${decks[@]}"; do
  "$ppt7" info --json "$deck" > "$work/linux.json" 2>/dev/null
  has_sets=$(/usr/bin/python3 -c 'import json,sys; print(1 if json.load(open(sys.argv[1])).get("documentProperties") else 0)' \
    "$work/linux.json" 2>/dev/null || echo 0)
  for command in "text" "info" "info --json" "json" "trace" "text --slides 1"; do
    if [ "$has_sets" = 1 ] && [ "$command" = info ]; then
      known=$((known + 1))
      continue
    fi
    # shellcheck disable=SC2086
    "$ppt7" $command "$deck" > "$work/linux.out" 2>/dev/null
    linux_status=$?
    # shellcheck disable=SC2086
    "$wine_run" "$prefix" "$exe" $command "$deck" > "$work/windows.out" 2>/dev/null
    windows_status=$?
    compared=$((compared + 1))
    if [ "$has_sets" = 1 ] && [ "$linux_status" = "$windows_status" ] && [[ $command == *json* ]] &&
       ! cmp -s "$work/linux.out" "$work/windows.out" && same_but_properties "$work/linux.out" "$work/windows.out"; then
      known=$((known + 1))
      continue
    fi
    if [ "$linux_status" != "$windows_status" ] || ! cmp -s "$work/linux.out" "$work/windows.out"; then
      echo "DIFFERENT: ppt7 $command $deck (exit $linux_status on Linux, $windows_status on Windows)"
      cmp "$work/linux.out" "$work/windows.out" | head -1
      failures=$((failures + 1))
    fi
  done
  # The same file on standard input.
  if [ -f "$deck" ]; then
    "$ppt7" text - < "$deck" > "$work/linux.out" 2>/dev/null
    linux_status=$?
    "$wine_run" "$prefix" "$exe" text - < "$deck" > "$work/windows.out" 2>/dev/null
    windows_status=$?
    compared=$((compared + 1))
    if [ "$linux_status" != "$windows_status" ] || ! cmp -s "$work/linux.out" "$work/windows.out"; then
      echo "DIFFERENT: ppt7 text - < $deck (exit $linux_status on Linux, $windows_status on Windows)"
      failures=$((failures + 1))
    fi
  fi
  rm -rf "$work/linux.pictures" "$work/windows.pictures"
  "$ppt7" pictures "$deck" -o "$work/linux.pictures" > /dev/null 2>&1
  linux_status=$?
  "$wine_run" "$prefix" "$exe" pictures "$deck" -o "$work/windows.pictures" > /dev/null 2>&1
  windows_status=$?
  compared=$((compared + 1))
  if [ "$linux_status" != "$windows_status" ] ||
     ! diff -r "$work/linux.pictures" "$work/windows.pictures" > /dev/null 2>&1 &&
     [ -e "$work/linux.pictures" -o -e "$work/windows.pictures" ]; then
    echo "DIFFERENT: ppt7 pictures $deck (exit $linux_status on Linux, $windows_status on Windows)"
    failures=$((failures + 1))
  fi
done
echo "$compared outputs of ${#decks[@]} files compared, $failures different;" \
  "$known left out or compared without the file's property sets (not read on Windows yet)"
[ "$failures" -eq 0 ]
