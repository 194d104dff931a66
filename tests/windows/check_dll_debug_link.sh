#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The shipped DLL is stripped and links to its debug information beside it: no debug section
# in emrclient.dll, a .gnu_debuglink that names emrclient.dll.debug with that file's CRC-32, and
# the debug file holds the DWARF information.
#   check_dll_debug_link.sh <objdump> <objcopy> <dll>
set -eu
objdump=$1
objcopy=$2
dll=$3
debug=$dll.debug
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

sections=$("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ {print $2}')
if echo "$sections" | grep -q '^\.debug'; then
    fail "emrclient.dll still holds debug sections: $(echo "$sections" | grep '^\.debug' | tr '\n' ' ')"
fi
echo "$sections" | grep -qx '\.gnu_debuglink' || fail "emrclient.dll has no .gnu_debuglink"
[ -f "$debug" ] || fail "no $debug beside the DLL"
"$objdump" -h "$debug" | grep -q ' \.debug_info ' || fail "$debug holds no .debug_info"

# The link: the file name, zero bytes up to a multiple of four, then the CRC-32 (little-endian).
"$objcopy" --dump-section .gnu_debuglink="$scratch/link" "$dll" "$scratch/copy.dll"
name=$(tr '\000' '\n' <"$scratch/link" | head -n 1)
[ "$name" = "$(basename "$debug")" ] || fail "the debug link names '$name'"
link_crc=$(tail -c 4 "$scratch/link" | od -An -tx1 | tr -d ' \n')
# gzip's trailer carries the same CRC-32 of the uncompressed bytes, also little-endian.
file_crc=$(gzip -c "$debug" | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n')
[ "$link_crc" = "$file_crc" ] || fail "the debug link's CRC $link_crc is not $debug's $file_crc"
echo "stripped, debug information in $(basename "$debug") with a matching debug link"
