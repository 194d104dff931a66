#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# A Windows program imports exactly the DLLs given, so that it runs on a Windows with nothing
# installed beside it (no C++ runtime, no winpthread) and never links a DLL it should load.
#   check_exe_imports.sh <objdump> <exe> <DLL>...
set -eu
objdump=$1
exe=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$objdump" -p "$exe" | awk '/^[ \t]*DLL Name:/ { print $3 }' | LC_ALL=C sort -u >"$scratch/actual"
printf '%s\n' "$@" | LC_ALL=C sort -u >"$scratch/expected"

if [ ! -s "$scratch/actual" ]; then
    echo "no imports found in $exe: objdump's format not understood" >&2
    exit 1
fi
if ! cmp -s "$scratch/expected" "$scratch/actual"; then
    echo "$(basename "$exe") imports other DLLs than expected:" >&2
    LC_ALL=C comm -13 "$scratch/expected" "$scratch/actual" | sed 's/^/  new:  /' >&2
    LC_ALL=C comm -23 "$scratch/expected" "$scratch/actual" | sed 's/^/  gone: /' >&2
    exit 1
fi
echo "imports: $(tr '\n' ' ' <"$scratch/actual")"
