#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# A host that loads and unloads emrclient.dll without end: load_cycles.exe runs CYCLES
# load/unload cycles under Wine, every CALLS_EVERY-th calling all five exports, and after the
# warm-up nothing the process holds may grow: the free thread-local-storage slots, the handle
# count and the value a new handle gets stay as they were, and the heaps' bytes in use and the
# working set stay within a bound a kept allocation would pass within some hundred cycles.
# The DLL used to keep a slot or two, two handles and about 19 KiB a cycle; its host died in
# LoadLibrary after about 540 cycles.
# With "worker" the calls run on a thread of the host that ends only after the unload, with
# "pool" on one thread that calls in every load. What such a thread holds of the DLL when the
# DLL goes stays with it (its thread_local storage, some hundred bytes), within the same bounds
# over these cycles; its handles are closed.
#   check_load_cycles.sh <wine> <load_cycles.exe> <dll> <cycles> <warm-up cycles> <calls every>
#       [worker|pool]
# WINEPREFIX and the other Wine settings come from the environment.
set -eu
wine=$1
program=$2
dll=$3
cycles=$4
warm=$5
calls_every=$6
on=${7:-main}
fields="slots handles next_handle heap_kib ws_kib"
# What the heaps and the working set may grow by after the warm-up, in KiB: Wine's own
# bookkeeping wanders by a few KiB. 19 KiB a cycle used to pass the heap's bound in 4 cycles
# and the working set's in 14.
heap_bound_kib=64
ws_bound_kib=256

# Port 1 on the loopback: nobody listens there, so the fetches fail at once (or the port
# EMRCLIENT_CYCLES_PORT names: check_load_cycles_tls.sh's TLS server).
report=$("$wine" "$program" "$(winepath -w "$dll" 2>/dev/null || echo "Z:$dll")" "$cycles" "$warm" "${EMRCLIENT_CYCLES_PORT:-1}" \
    "$calls_every" "$on" | tr -d '\r')
echo "$report"
value() {
    echo "$report" | sed -n "s/^$1 .*$2=\([0-9]*\).*/\1/p"
}
failed=0
for field in $fields; do
    before=$(value warm $field)
    after=$(value end $field)
    if [ -z "$before" ] || [ -z "$after" ]; then
        echo "load_cycles printed no $field" >&2
        exit 1
    fi
    case $field in
    heap_kib) bound=$heap_bound_kib ;;
    ws_kib) bound=$ws_bound_kib ;;
    *) bound=0 ;;
    esac
    change=$((after - before))
    if [ $change -lt 0 ]; then
        change=$((-change))
    fi
    if [ $change -gt $bound ]; then
        echo "$field went from $before to $after over $((cycles - warm)) cycles" >&2
        failed=1
    fi
done
[ $failed -eq 0 ] || exit 1
echo "$fields stayed flat over $((cycles - warm)) cycles"
