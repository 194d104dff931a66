#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The certificates run_cases.sh tries the stream with, made with the openssl command:
# a CA; a leaf it signs for localhost and 127.0.0.1; one for other names; one that expired in
# 2021; a self-signed one; an unrelated CA, and a bundle of both CAs; a file with no
# certificate; and the pin of the good leaf.
#   make_certificates.sh <directory>
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
quiet() { "$@" >/dev/null 2>&1; }
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
    -subj "/CN=Test Ward CA/O=Ward 7" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
leaf() { # name subjectAltName
    quiet openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" \
        -subj "/CN=$1/O=Ward 7"
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" \
        >"$1.ext"
    quiet openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
        -out "$1.pem" -days 365 -extfile "$1.ext"
}
leaf good "DNS:localhost,IP:127.0.0.1"
leaf wrongname "DNS:other.example,IP:10.9.9.9"
# An expired leaf: openssl ca takes explicit dates.
mkdir -p db
: >db/index.txt
echo 1000 >db/serial
cat >ca.cnf <<EOC
[ca]
default_ca = d
[d]
dir = $PWD/db
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir
certificate = $PWD/ca.pem
private_key = $PWD/ca.key
default_md = sha256
policy = p
unique_subject = no
[p]
commonName = supplied
EOC
quiet openssl req -newkey rsa:2048 -nodes -keyout expired.key -out expired.csr -subj "/CN=expired"
quiet openssl ca -batch -config ca.cnf -in expired.csr -out expired.pem -notext \
    -startdate 20200101000000Z -enddate 20210101000000Z -extfile good.ext
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 365 \
    -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1"
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 3650 \
    -subj "/CN=Other CA" -addext "basicConstraints=critical,CA:TRUE"
cat other.pem ca.pem >bundle.pem
echo "no certificate here" >junk.pem
openssl x509 -in good.pem -noout -pubkey | openssl pkey -pubin -outform der |
    openssl dgst -sha256 -binary | base64 >good.pin
head -c 1048576 /dev/urandom | base64 -w 76 >big.txt
