#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The host's environment does not change the DLL: with every variable ACE reads set (its debug
# traces, their time stamps, the service configurator's), load_cycles.exe loads the DLL, calls
# all five exports and unloads it, and nothing reaches the host's standard error, the values
# the exports give are the ones they give without the variables.
#   check_ace_environment.sh <wine> <load_cycles.exe> <dll>
# WINEPREFIX and the other Wine settings come from the environment.
set -eu
wine=$1
program=$2
dll=$3
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

ACE_DEBUG=1 ACE_LOG_TIMESTAMP=TIME ACE_SVC_CONF=svc.conf ACE_NTRACE=0 \
    "$wine" "$program" "$(winepath -w "$dll" 2>/dev/null || echo "Z:$dll")" 8 4 1 \
    >/dev/null 2>"$errors"
if [ -s "$errors" ]; then
    echo "the DLL wrote to the host's standard error:" >&2
    head -n 20 "$errors" >&2
    exit 1
fi
echo "nothing on standard error, and every value as without ACE's variables"
