#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# emrclient.dll imports exactly the functions of the reviewed list, so a new import (which may
# raise the oldest Windows the DLL loads on) is a decision, not an accident.
#   check_dll_imports.sh <objdump> <dll> <list>
# The list holds one DLL!function a line, sorted; "#" starts a comment. An import by ordinal
# alone is written DLL!#<ordinal>.
set -eu
objdump=$1
dll=$2
list=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# In objdump's import tables each "DLL Name:" line is followed by one line per function:
# a tab, the entry's address, a tab, the hint (or ordinal) and the name.
"$objdump" -p "$dll" | awk '
    /^[ \t]*DLL Name:/ { dll = $3; next }
    /^[ \t]*$/ { dll = ""; next }
    dll != "" && /^\t[0-9a-f]+\t/ {
        if (NF >= 3) print dll "!" $3; else print dll "!#" $2
    }' | LC_ALL=C sort -u >"$scratch/actual"
sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$list" | LC_ALL=C sort -u >"$scratch/expected"

if [ ! -s "$scratch/actual" ]; then
    echo "no imports found in $dll: objdump's format not understood" >&2
    exit 1
fi
if ! cmp -s "$scratch/expected" "$scratch/actual"; then
    echo "emrclient.dll's imports differ from $(basename "$list"):" >&2
    LC_ALL=C comm -13 "$scratch/expected" "$scratch/actual" | sed 's/^/  new:  /' >&2
    LC_ALL=C comm -23 "$scratch/expected" "$scratch/actual" | sed 's/^/  gone: /' >&2
    echo "Review each change (the oldest Windows the DLL needs, README) and update the list." >&2
    exit 1
fi
echo "imports: the $(wc -l <"$scratch/actual") functions of $(basename "$list")"
