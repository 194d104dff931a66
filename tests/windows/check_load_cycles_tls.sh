#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# check_load_cycles.sh's cycles with every fetch over TLS (SOAPCLIENT_TLS=1) to a TLS server on
# the loopback: openssl s_server with a throw-away self-signed certificate, whose handshakes
# the DLL refuses (an untrusted issuer). Each calling load so loads SChannel, acquires its
# credential and handshakes, and each unload retires the credential inside DllMain for the
# next load to free; nothing the process holds may grow more than without TLS.
#   check_load_cycles_tls.sh <openssl> <check_load_cycles.sh> <its arguments...>
set -eu
openssl=$1
check=$2
shift 2
work=$(mktemp -d)
server_pid=""
cleanup() {
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
"$openssl" req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 \
    -days 1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
# The server ends by itself after ten minutes; the script ends it by its pid.
timeout 600 "$openssl" s_server -accept 127.0.0.1:0 -cert "$work/cert.pem" \
    -key "$work/key.pem" -www -msg </dev/null >"$work/server.out" 2>&1 &
server_pid=$!
tries=0
while ! port=$(sed -n 's/^ACCEPT 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/server.out") ||
    [ -z "$port" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "the TLS server did not start" >&2; exit 1; }
    sleep 0.1
done
SOAPCLIENT_TLS=1 EMRCLIENT_CYCLES_PORT=$port "$check" "$@"
# The fetches reached the server over TLS: it read their hellos (-msg prints each message).
hellos=$(grep -c 'ClientHello' "$work/server.out" || true)
[ "$hellos" -gt 0 ] || {
    echo "no handshake reached the TLS server:" >&2
    cat "$work/server.out" >&2
    exit 1
}
echo "the TLS server read $hellos client hellos"
