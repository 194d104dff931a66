#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Loads and unloads tls_cycle.dll under Wine, one handshake per load, against openssl s_server
# on the loopback, and passes when every load got the same credential slot: the credential the
# stop retired inside DllMain was freed by the next load rather than left behind.
#   run_cycles.sh <directory of build_cycle.sh> <scratch directory> [cycles] [port]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
dir=$2
cycles=${3:-20}
port=${4:-44490}
export WINEPREFIX=${WINEPREFIX:-$dir/wine}
export WINEDEBUG=${WINEDEBUG:--all}
"$here/make_certificates.sh" "$dir/certificates"
c=$dir/certificates
openssl s_server -accept "127.0.0.1:$port" -cert "$c/good.pem" -key "$c/good.key" -quiet -www \
    </dev/null >"$dir/cycle-server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT INT TERM
while ! ss -ltn 2>/dev/null | grep -q "127.0.0.1:$port "; do sleep 0.1; done
report=$(wine "$bin/cycle_host.exe" "$(winepath -w "$bin/tls_cycle.dll")" "$port" \
    "$(winepath -w "$c/ca.pem")" "$cycles" | tr -d '\r')
echo "$report"
slots=$(echo "$report" | sed -n 's/.* credential=\([0-9]*\) .*/\1/p' | sort -u | wc -l)
failures=$(echo "$report" | grep -vc ' failure=0 ' || true)
if [ "$slots" -ne 1 ] || [ "$failures" -ne 0 ]; then
    echo "the credential slot moved ($slots slots) or a handshake failed ($failures)" >&2
    exit 1
fi
echo "one credential slot over $cycles load cycles"
