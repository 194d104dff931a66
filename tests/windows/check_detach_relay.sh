#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Nothing of Winsock runs under the loader lock on the way out: load_cycles.exe loads the DLL,
# calls all five exports (so ACE and Winsock are started) and unloads it, under Wine's relay
# trace, and no ws2_32 function may be called between the entry into emrclient.dll's
# DllMain(DLL_PROCESS_DETACH) and its return. The calls themselves must have used ws2_32, or
# the check would prove nothing.
#   check_detach_relay.sh <wine> <load_cycles.exe> <dll>
# WINEPREFIX and the other Wine settings come from the environment.
set -eu
wine=$1
program=$2
dll=$3
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

WINEDEBUG=+relay "$wine" "$program" "$(winepath -w "$dll" 2>/dev/null || echo "Z:$dll")" 4 4 1 \
    >/dev/null 2>"$trace"
detaches=$(grep -c 'emrclient.dll",reason=PROCESS_DETACH' "$trace" || true)
[ "$detaches" -ge 2 ] || { echo "no DllMain(DLL_PROCESS_DETACH) of emrclient.dll traced" >&2; exit 1; }
grep -q ':Call ws2_32\.' "$trace" || { echo "the calls made no ws2_32 call" >&2; exit 1; }
# Between a thread's "Call PE DLL" of emrclient.dll's detach and its "Ret  PE DLL".
inside=$(awk '
    /emrclient\.dll",reason=PROCESS_DETACH/ {
        thread = substr($0, 1, index($0, ":") - 1)
        if ($0 ~ /:Call PE DLL/) { open[thread] = 1 } else { open[thread] = 0 }
        next
    }
    {
        thread = substr($0, 1, index($0, ":") - 1)
        if (open[thread] && $0 ~ /:Call ws2_32\./) { print }
    }' "$trace")
if [ -n "$inside" ]; then
    echo "ws2_32 called inside DllMain(DLL_PROCESS_DETACH):" >&2
    echo "$inside" >&2
    exit 1
fi
echo "no ws2_32 call in $detaches traced DllMain(DLL_PROCESS_DETACH) entries and returns"
