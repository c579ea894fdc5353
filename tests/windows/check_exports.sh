#!/usr/bin/env bash
# The Windows DLL exports exactly the twenty entry points, by name and
# undecorated, has its import library, and it and the command need no DLL
# but the system's own (no libstdc++, libgcc or winpthread beside them).
#   check_exports.sh OBJDUMP ppt7filter.dll IMPORT-LIBRARY [ppt7.exe]
set -euo pipefail
objdump=$1 dll=$2 import=$3 exe=${4:-}
status=0

expected="KxAllocProc KxDoSpecial KxFreeProc KxGetData KxGetInfo KxGetRtns KxGetSectionData KxLocalDown
KxLocalUp KxSetData KxSetSectionData KxSetSoRtn KxSetUser KxStreamClose KxStreamOpen KxStreamRead
KxStreamReadRecord KxStreamSection KxStreamSeek KxStreamTell"
expected=$(echo $expected | tr ' ' '\n' | sort)
# The name table: lines "[ n] Name" after "[Ordinal/Name Pointer] Table".
exports=$("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
  on && /^\t\[ *[0-9]+\] / {print $NF; next} on && !/^\t\[/ {on = 0}' | sort)
if [ "$exports" != "$expected" ]; then
  echo "FAIL: $dll exports"
  diff <(echo "$expected") <(echo "$exports") || true
  status=1
fi

[ -s "$import" ] || { echo "FAIL: no import library $import"; status=1; }

# Imports: Windows' own DLLs only.
system='^(KERNEL32|msvcrt|ole32|OLEAUT32|USER32|ADVAPI32|SHELL32|WS2_32|api-ms-win-[a-z0-9-]+)\.dll$'
for binary in "$dll" $exe; do
  imports=$("$objdump" -p "$binary" | awk '/DLL Name:/ {print $3}')
  echo "$(basename "$binary") imports: $(echo $imports)"
  for name in $imports; do
    if ! [[ $name =~ $system ]]; then
      echo "FAIL: $(basename "$binary") needs $name"
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "ok: the twenty exports; system DLLs only"
exit $status
