#!/usr/bin/env bash
# Runs a Windows program under Wine, for CTest and the build (the Windows
# presets' CMAKE_CROSSCOMPILING_EMULATOR):
#   scripts/wine-run.sh PREFIX-DIR PROGRAM [ARGUMENTS...]
#   scripts/wine-run.sh PREFIX-DIR --stop     ends the prefix's Wine server
# The Wine prefix lives in PREFIX-DIR and is made on first use. Wine's server
# and the helpers that wineboot starts are started detached, with their
# standard streams on /dev/null: they outlive the program, and a helper that
# inherited the caller's output pipe would keep CTest or Ninja waiting for it
# to close. The server ends by itself a minute after its last program.
set -euo pipefail
WINEPREFIX=$(realpath -m "$1")
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "${1:-}" = --stop ]; then
  wineserver -k 2>/dev/null || true
  exit 0
fi
mkdir -p "$WINEPREFIX"
# The server's socket, while a server runs for the prefix.
socket=$(printf '/tmp/.wine-%d/server-%x-%x/socket' "$(id -u)" "$(stat -c %d "$WINEPREFIX")" \
  "$(stat -c %i "$WINEPREFIX")")
{
  flock 9
  if [ ! -S "$socket" ]; then
    setsid wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || true
    # Makes the prefix on first use, and starts Wine's services detached.
    setsid wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
} 9>"$WINEPREFIX.lock"
# Wine's launcher now and then fails to start a program on a loaded machine:
# "Application could not be started, ... ShellExecuteEx failed: Internal
# error." on standard output and status 1, before the program has run. Such a
# start is tried again. The program's standard output is kept in a file and
# passed on whole, byte for byte, once it has ended.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
  status=0
  wine "$@" >"$output" || status=$?
  if [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] &&
    head -c 64 "$output" | grep -q '^Application could not be started'; then
    sleep 1
    continue
  fi
  cat "$output"
  exit "$status"
done
