#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Authenticode as a release is signed (scripts/sign-windows, which scripts/package runs): a copy
# of the DLL signed with a throw-away code-signing certificate made here verifies against that
# certificate, is the DLL's image with a signature added and nothing else changed (its debug
# link among it), and signing it again gives the same bytes. The password never shows on a
# command line or in the output, and a signing that fails (a wrong password, a time-stamp
# authority that cannot be reached) leaves the file as it was.
#   check_signing.sh <sign-windows> <objdump> <objcopy> <dll>
set -eu
sign=$1
objdump=$2
objcopy=$3
dll=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

command -v osslsigncode >/dev/null 2>&1 || fail "osslsigncode missing: run scripts/setup-windows"
command -v openssl >/dev/null 2>&1 || fail "openssl missing: install the Debian package openssl"
if [ ! -f "$dll" ] || [ ! -f "$dll.debug" ]; then
    fail "no $dll with its debug file beside it"
fi

# The certificate and its password exist for this run only; no key is kept anywhere.
password=$(openssl rand -hex 24)
printf '%s' "$password" >"$work/password"
cat >"$work/certificate.cnf" <<'CONFIG'
[req]
distinguished_name = subject
prompt = no
x509_extensions = code_signing
[subject]
CN = emrclient throw-away test signer
[code_signing]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, codeSigning
subjectKeyIdentifier = hash
CONFIG
if ! openssl req -x509 -config "$work/certificate.cnf" -newkey rsa:2048 -nodes -days 1 \
    -keyout "$work/key.pem" -out "$work/certificate.pem" >"$work/openssl.log" 2>&1 ||
    ! openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/certificate.pem" \
        -out "$work/signer.p12" -passout "file:$work/password" >>"$work/openssl.log" 2>&1; then
    cat "$work/openssl.log" >&2
    fail "openssl could not make the throw-away certificate"
fi

# osslsigncode as scripts/sign-windows runs it, with every command line it is given written
# down.
real_osslsigncode=$(command -v osslsigncode)
mkdir "$work/bin"
cat >"$work/bin/osslsigncode" <<SHIM
#!/bin/sh
printf '%s\n' "\$*" >>"$work/command-lines"
exec "$real_osslsigncode" "\$@"
SHIM
chmod +x "$work/bin/osslsigncode"

# $1 folder: a copy of the DLL and its debug file there.
copy_dll() {
    mkdir "$1"
    cp "$dll" "$1/emrclient.dll"
    cp "$dll.debug" "$1/emrclient.dll.debug"
}

# $1 file, $2 password, $3 time-stamp URL: sign-windows's status, its output in $work/output.
sign_with() {
    status=0
    PATH=$work/bin:$PATH EMRCLIENT_SIGN_PKCS12=$work/signer.p12 EMRCLIENT_SIGN_PASSWORD=$2 \
        EMRCLIENT_SIGN_TIMESTAMP_URL=$3 SOURCE_DATE_EPOCH=1767225600 \
        "$sign" "$1" >"$work/output" 2>&1 || status=$?
    return "$status"
}

copy_dll "$work/signed"
sign_with "$work/signed/emrclient.dll" "$password" "" || {
    cat "$work/output" >&2
    fail "scripts/sign-windows failed"
}
grep -q -e '-readpass' "$work/command-lines" || fail "osslsigncode was not given the password file"
if grep -qF "$password" "$work/command-lines" "$work/output"; then
    fail "the password showed on osslsigncode's command line or in the output"
fi

# The signature: in the PE header's certificate table, and made by the throw-away certificate.
table=$("$objdump" -p "$work/signed/emrclient.dll" | awk '/Security Directory/ {print $4}')
if [ -z "$table" ] || [ "$table" = 00000000 ]; then
    fail "the signed DLL has no certificate table"
fi
osslsigncode verify -CAfile "$work/certificate.pem" -in "$work/signed/emrclient.dll" \
    >"$work/verify.log" 2>&1 || {
    cat "$work/verify.log" >&2
    fail "the signature does not verify against the throw-away certificate"
}

# Nothing but the signature: the unsigned bytes stay as they were, except the header's
# checksum and certificate-table entry; so does the debug link. The unsigned bytes are the whole
# DLL, or those before its signature when it was signed already (scripts/package signs the
# build tree's DLL when given a certificate, and signing again replaces the signature).
pe=$(od -An -tu4 -j60 -N4 "$dll" | tr -d ' ')
entry=$("$objdump" -p "$dll" | awk '/Security Directory/ {print $3 ":" $4}')
size=$(wc -c <"$dll")
if [ "${entry#*:}" != 00000000 ]; then
    size=$((0x${entry%%:*}))
fi
head -c "$size" "$dll" >"$work/unsigned"
head -c "$size" "$work/signed/emrclient.dll" >"$work/image"
changed=$(cmp -l "$work/unsigned" "$work/image" | awk -v checksum=$((pe + 88)) -v table=$((pe + 152)) '
    { offset = $1 - 1 }
    !(offset >= checksum && offset < checksum + 4) && !(offset >= table && offset < table + 8) {
        print offset
    }' | head -n 5 | tr '\n' ' ')
[ -z "$changed" ] || fail "signing changed the DLL's image at byte offsets $changed"
"$here/check_dll_debug_link.sh" "$objdump" "$objcopy" "$work/signed/emrclient.dll" >/dev/null ||
    fail "the signed DLL's debug link is broken"

# The same file, key and SOURCE_DATE_EPOCH give the same signed bytes, so a signed zip can be
# made again.
copy_dll "$work/again"
sign_with "$work/again/emrclient.dll" "$password" "" || {
    cat "$work/output" >&2
    fail "signing a second copy failed"
}
cmp -s "$work/signed/emrclient.dll" "$work/again/emrclient.dll" ||
    fail "the same DLL signed twice gave different bytes"

# A failed signing changes nothing and leaves nothing behind.
copy_dll "$work/failed"
if sign_with "$work/failed/emrclient.dll" "not-$password" ""; then
    fail "signing with a wrong password succeeded"
fi
if sign_with "$work/failed/emrclient.dll" "$password" "http://127.0.0.1:9/"; then
    fail "signing with a time-stamp authority that cannot be reached succeeded"
fi
grep -qF -e '-ts http://127.0.0.1:9/' "$work/command-lines" ||
    fail "osslsigncode was not given the time-stamp authority"
cmp -s "$dll" "$work/failed/emrclient.dll" || fail "a failed signing changed the DLL"
left=$(find "$work/failed" -type f ! -name emrclient.dll ! -name emrclient.dll.debug)
[ -z "$left" ] || fail "a failed signing left files behind: $left"
echo "signed with Authenticode and verified; the image and its debug link unchanged"
