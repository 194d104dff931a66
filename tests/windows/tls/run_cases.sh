#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Tries the SChannel stream under Wine against openssl s_server on the loopback: each case runs
# tls_probe.exe and compares the handshake's failure (or "none") with the one expected. Every
# server is started here and ended by its pid, and the Wine prefix's wineserver at the end.
#   run_cases.sh <tls_probe.exe> <scratch directory> [first port]
# WINEPREFIX defaults to a prefix in the scratch directory.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
probe=$1
dir=$2
port=${3:-44400}
export WINEPREFIX=${WINEPREFIX:-$dir/wine}
export WINEDEBUG=${WINEDEBUG:--all}
mkdir -p "$dir"
"$here/make_certificates.sh" "$dir/certificates"
c=$dir/certificates
pids=""
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT INT TERM
win() { winepath -w "$1" 2>/dev/null; }

# Waits until something listens on port $1.
listening() {
    tries=0
    while ! ss -ltn 2>/dev/null | grep -q "127.0.0.1:$1 "; do
        tries=$((tries + 1))
        [ $tries -lt 50 ] || { echo "nothing listens on $1" >&2; exit 1; }
        sleep 0.1
    done
}
# server <port> <certificate name> [s_server options...]
server() {
    p=$1
    name=$2
    shift 2
    openssl s_server -accept "127.0.0.1:$p" -cert "$c/$name.pem" -key "$c/$name.key" -quiet \
        "$@" </dev/null >"$dir/server-$p.log" 2>&1 &
    pids="$pids $!"
    listening "$p"
}
# python_server <port> <mode> [certificate name]: the servers of servers.py.
python_server() {
    p=$1
    mode=$2
    name=${3:-good}
    python3 "$here/servers.py" "$p" "$mode" "$c/$name.pem" "$c/$name.key" \
        >"$dir/server-$p.log" 2>&1 &
    pids="$pids $!"
    listening "$p"
}

failed=0
# expect <case> <failure words|none> <probe arguments...>
expect() {
    name=$1
    want=$2
    shift 2
    out=$(wine "$probe" "$@" 2>&1 | tr -d '\r')
    got=$(echo "$out" | sed -n 's/^failure=\([^=]*\) protocol=.*/\1/p' | head -n 1)
    if [ "$got" = "$want" ]; then
        echo "ok   $name: $got"
    else
        echo "FAIL $name: wanted $want, got ${got:-nothing}"
        failed=1
    fi
    echo "$out" | sed 's/^/       /'
}
# also <what> <line pattern> [gap]: the last case's output has such a line; with "gap", a
# miss is what Wine lacks, noted and not failed.
also() {
    if echo "$out" | grep -q "$2"; then
        echo "ok   ... $1"
    elif [ "${3:-}" = gap ]; then
        echo "gap  ... $1: Wine's SChannel lacks it"
    else
        echo "FAIL ... $1: no line matches $2"
        failed=1
    fi
}

ca=$(win "$c/ca.pem")
good=$port
server $good good -www
expect "good chain, CA file" none localhost $good --ca "$ca" --describe \
    --request 'GET / HTTP/1.0\r\n\r\n' --read-timeout-ms 3000
also "the reply up to close_notify" "^reply_bytes=[1-9][0-9]* end=eof"
also "the subject" "^subject=CN=good, O=Ward 7$"
also "the dates" "^notAfter=20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]*Z$"
also "the pin as openssl computes it" "^pin=$(cat "$c/good.pin")$"
expect "good chain, address literal" none 127.0.0.1 $good --ca "$ca"
expect "CA file among others" none localhost $good --ca "$(win "$c/bundle.pem")"
expect "no CA file" "untrusted issuer" localhost $good --describe
expect "name not in the certificate" "name mismatch" wrong.example $good --ca "$ca"
expect "address not in the certificate" "name mismatch" 127.0.0.2 $good --ca "$ca"
expect "pin matches" none localhost $good --ca "$ca" --pin "$(cat "$c/good.pin")"
expect "pin differs" "pin mismatch" localhost $good --ca "$ca" \
    --pin "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="
expect "CA file missing" "CA file unreadable" localhost $good --ca 'Z:\no\such\file.pem'
expect "CA file without certificate" "CA file unreadable" localhost $good \
    --ca "$(win "$c/junk.pem")"
expect "second connection" none localhost $good --ca "$ca" --repeat 2 \
    --request 'GET / HTTP/1.0\r\n\r\n' --print-reply
also "the second session resumed" "^Reused, " gap

wrong=$((port + 1))
server $wrong wrongname -www
expect "certificate for other names" "name mismatch" localhost $wrong --ca "$ca"

expired=$((port + 2))
server $expired expired -www
expect "expired certificate" expired localhost $expired --ca "$ca" --describe

self=$((port + 3))
server $self self -www
expect "self-signed certificate" "untrusted issuer" localhost $self --ca "$ca"
expect "self-signed certificate in the CA file" none localhost $self --ca "$(win "$c/self.pem")"

old=$((port + 4))
server $old good -www -tls1_1 -cipher 'DEFAULT@SECLEVEL=0'
expect "TLS 1.1 only" "protocol too old" localhost $old --ca "$ca"

silent=$((port + 5))
python_server $silent silent
expect "server that never answers" "handshake timed out" localhost $silent --ca "$ca" \
    --deadline-ms 1500

plain=$((port + 6))
python_server $plain plain
expect "server without TLS" "handshake failed" localhost $plain --ca "$ca"

silentTls=$((port + 7))
python_server $silentTls tls-silent
expect "reply that never comes" none localhost $silentTls --ca "$ca" \
    --request 'GET / HTTP/1.0\r\n\r\n' --read-timeout-ms 1000
also "the read timed out (ETIME)" "^reply_bytes=0 end=error errno=137 after_ms=1[0-9][0-9][0-9]"

count=$((port + 9))
python_server $count tls-count
expect "request of many records, reply without close_notify" none localhost $count \
    --ca "$ca" --post-bytes 300000 --read-timeout-ms 3000 --print-reply
also "every byte of the request arrived" "^300000$"
also "the end without close_notify" "end=eof"

tls13=$((port + 10))
python_server $tls13 tls13
expect "TLS 1.3 only (not offered)" "handshake failed" localhost $tls13 --ca "$ca"

big=$((port + 8))
(cd "$c" && openssl s_server -accept "127.0.0.1:$big" -cert good.pem -key good.key -quiet \
    -WWW </dev/null >"$dir/server-$big.log" 2>&1) &
pids="$pids $!"
listening $big
expect "reply of many records" none localhost $big --ca "$ca" \
    --request 'GET /big.txt HTTP/1.0\r\n\r\n' --read-timeout-ms 3000
also "the whole file" "^reply_bytes=$(($(wc -c <"$c/big.txt") + 45)) end=eof"

echo
[ $failed -eq 0 ] && echo "every case as expected" || echo "some cases failed"
exit $failed
