#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# A host that loads and unloads emrclient.dll without end: load_cycles.exe runs CYCLES
# load/unload cycles under Wine (every fourth calls all five exports), and the free
# thread-local-storage slots after the last cycle must be those after the warm-up. A process
# has 1,088 slots; the DLL used to keep one or two a cycle, and its host died in LoadLibrary
# after about 540 cycles. The working set is printed beside them.
#   check_load_cycles.sh <wine> <load_cycles.exe> <dll> <cycles> <warm-up cycles>
# WINEPREFIX and the other Wine settings come from the environment.
set -eu
wine=$1
program=$2
dll=$3
cycles=$4
warm=$5

# Port 1 on the loopback: nobody listens there, so the fetches fail at once.
report=$("$wine" "$program" "$(winepath -w "$dll" 2>/dev/null || echo "Z:$dll")" "$cycles" "$warm" 1 |
    tr -d '\r')
echo "$report"
slots() {
    echo "$report" | sed -n "s/^$1 slots=\([0-9]*\) .*/\1/p"
}
warm_slots=$(slots warm)
end_slots=$(slots end)
if [ -z "$warm_slots" ] || [ -z "$end_slots" ]; then
    echo "load_cycles printed no slot counts" >&2
    exit 1
fi
if [ "$end_slots" -ne "$warm_slots" ]; then
    echo "$((warm_slots - end_slots)) thread-local-storage slots lost over $((cycles - warm)) cycles" >&2
    exit 1
fi
echo "the free thread-local-storage slots stayed at $end_slots over $((cycles - warm)) cycles"
