#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Makes a throwaway certificate authority and a server certificate signed by it, for serving
# the sample record service over HTTPS on loopback:
#
#   sh sample-service/make-certs.sh DIR
#
# writes DIR/ca.pem (the root a client trusts), DIR/server.pem and DIR/server-key.pem (for
# --tls-cert and --tls-key). Nothing of it is kept in the repository: a key that was ever
# committed could not be trusted by anyone, so each run makes new ones, valid for two days.
set -eu
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: sh make-certs.sh DIR (an existing directory)" >&2
    exit 2
fi
dir=$1
umask 077

# P-256 keys are made in milliseconds, where RSA keys would slow every test run.
curve="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1"

# shellcheck disable=SC2086
openssl req -x509 $curve -nodes -days 2 -subj "/CN=emrclient sample CA" \
    -keyout "$dir/ca-key.pem" -out "$dir/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

# shellcheck disable=SC2086
openssl req -new $curve -nodes -subj "/CN=localhost" \
    -keyout "$dir/server-key.pem" -out "$dir/server.csr" 2>/dev/null

# Clients match the name they were given against the subjectAltName only, so both the loopback
# name and the address are there.
cat >"$dir/server.ext" <<'EOF'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF
openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca-key.pem" \
    -set_serial "0x$(openssl rand -hex 8)" -days 2 -extfile "$dir/server.ext" \
    -out "$dir/server.pem" 2>/dev/null

# Without the CA's key nobody, this script included, can sign anything else with it.
rm -f "$dir/ca-key.pem" "$dir/server.csr" "$dir/server.ext"
