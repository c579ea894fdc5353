#!/usr/bin/env bash
# ppt7.exe under Wine writes what the Linux ppt7 writes, byte for byte: every
# subcommand's standard output and exit status (a file named, or on standard
# input), and the files of `pictures`,
# on built decks (the Linux build's sample and benchmark decks, the Windows
# build's sample written through ole32, decks with property sets of many
# kinds from MAKE-PROPERTY-DECKS.EXE) and on the real sample when present.
#   compare_with_linux.sh WINE-RUN PREFIX PPT7.EXE LINUX-BUILD-DIR WINDOWS-SAMPLE CORPUS-DIR MAKE-PROPERTY-DECKS.EXE
# Exits 77 (skipped) when the Linux build has no ppt7.
set -uo pipefail
wine_run=$1 prefix=$2 exe=$3 linux=$4 windows_sample=$5 corpus=$6 make_property_decks=$7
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
mkdir "$work/properties"
"$wine_run" "$prefix" "$make_property_decks" "$work/properties" || { echo "make_property_decks failed"; exit 1; }
decks+=("$work"/properties/*.ppt)
[ -f "$corpus/PPT95.ppt" ] && decks+=("$corpus/PPT95.ppt")
printf 'not a presentation\n' > "$work/junk.ppt"
decks+=("$work/junk.ppt" "$work/missing.ppt")

failures=0 compared=0 with_sets=0
for deck in "${decks[@]}"; do
  "$ppt7" info --json "$deck" > "$work/linux.json" 2>/dev/null
  has_sets=$(/usr/bin/python3 -c 'import json,sys; print(1 if json.load(open(sys.argv[1])).get("documentProperties") else 0)' \
    "$work/linux.json" 2>/dev/null || echo 0)
  with_sets=$((with_sets + has_sets))
  for command in "text" "info" "info --json" "json" "trace" "text --slides 1"; do
    # shellcheck disable=SC2086
    "$ppt7" $command "$deck" > "$work/linux.out" 2>/dev/null
    linux_status=$?
    # shellcheck disable=SC2086
    "$wine_run" "$prefix" "$exe" $command "$deck" > "$work/windows.out" 2>/dev/null
    windows_status=$?
    compared=$((compared + 1))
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
echo "$compared outputs of ${#decks[@]} files compared ($with_sets with property sets), $failures different"
[ "$failures" -eq 0 ]
