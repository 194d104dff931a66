#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# emrclient.dll's export table is exactly the five names with their ordinals, ordinal base 1,
# and it imports only Windows' own system DLLs.
#   check_dll_exports.sh <objdump> <dll>
set -eu
objdump=$1
dll=$2
dump=$("$objdump" -p "$dll")

# "[   n] name" lines of the name table give each name's ordinal less the base.
base=$(echo "$dump" | awk '/^Ordinal Base/ {print $3; exit}')
if [ "$base" != 1 ]; then
    echo "ordinal base is '$base', not 1" >&2
    exit 1
fi
actual=$(echo "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\] \(.*\)$/\2 @\1/p' |
    awk '{ split($2, o, "@"); print $1 " @" o[2] + 1 }' | sort)
expected=$(printf '%s\n' "GetXidData2 @1" "GetXidData @2" "InitParser2 @3" \
    "_InitParser3@20 @4" "InitParser @5" | sort)
if [ "$actual" != "$expected" ]; then
    echo "export table differs:" >&2
    echo "$actual" >&2
    exit 1
fi
# Five addresses and five names: no export by ordinal alone.
for table in 'Export Address Table' '\[Name Pointer\/Ordinal\] Table'; do
    count=$(echo "$dump" | awk "/^[[:space:]]*$table[[:space:]]+[0-9a-f]+\$/ {print \$NF; exit}")
    if [ -z "$count" ] || [ "$((0x$count))" != 5 ]; then
        echo "'$table' holds '$count' entries, not 5" >&2
        exit 1
    fi
done

# Only DLLs that every Windows installation has.
system="ADVAPI32.dll KERNEL32.dll msvcrt.dll WS2_32.dll USER32.dll IPHLPAPI.DLL MSWSOCK.dll
NETAPI32.dll WSOCK32.dll ntdll.dll"
for imported in $(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    found=0
    for allowed in $system; do
        if [ "$(echo "$imported" | tr a-z A-Z)" = "$(echo "$allowed" | tr a-z A-Z)" ]; then
            found=1
        fi
    done
    if [ "$found" != 1 ]; then
        echo "imports $imported, which is not a Windows system DLL" >&2
        exit 1
    fi
done
echo "export table and imports as expected"
