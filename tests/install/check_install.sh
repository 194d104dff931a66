#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a fresh prefix, then builds and runs a consumer with
# find_package(emrclient) and checks the pkg-config file and the installed CLI.
set -eu
build_dir=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
libdir=$(ls -d "$work"/prefix/lib*/ | head -n 1)

test -f "$work/prefix/include/emrclient/emrclient.h"
test -x "$work/prefix/bin/emrclient"
PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --libs emrclient | grep -q -- "-lemrclient"

cmake -S "$source_dir/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/consumer/consumer" | grep -qx 12

# The installed CLI finds the library installed beside it.
printf '<t xid="5">12</t>' | "$work/prefix/bin/emrclient" xid 5 | grep -qx 12

# The README's C example for Linux, built and run as the README says: pkg-config for the flags,
# the library's folder built into the program. Nobody listens on port 1 of the loopback, so the
# fetch fails with the library's failure text.
sed -n '/^<!-- example: fetch.c -->$/,/^```$/p' "$source_dir/../../README.md" | sed '1,2d;$d' \
    >"$work/fetch.c"
grep -q EMRCLIENT_INITPARSER3_SYMBOL "$work/fetch.c"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046 # pkg-config's words are the flags
cc -Wall -Wextra -Werror -o "$work/fetch" "$work/fetch.c" $(pkg-config --cflags --libs emrclient) \
    -Wl,-rpath,"$(pkg-config --variable=libdir emrclient)"
status=0
"$work/fetch" 127.0.0.1:1 R1 3 name 2>"$work/fetch.err" || status=$?
[ "$status" -eq 1 ] && LC_ALL=C grep -q '^fetch failed: .' "$work/fetch.err" || {
    echo "the README's fetch.c gave $status: $(cat "$work/fetch.err")" >&2
    exit 1
}
