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
