#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The Linux packages of scripts/package: the .deb unpacked into a scratch root (dpkg -x) holds
# the library with its SOVERSION links, the header, the pkg-config and CMake package files,
# the command with its manual page and the license texts, depends on the runtime packages of
# what the library links, and a consumer builds and runs against it; the tar.gz holds the same
# files, and its command runs from wherever it is unpacked.
#   check_linux_packages.sh <package dir> <version>
set -eu
packages=$1
version=$2
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

deb=$(ls "$packages"/emrclient_"$version"_*.deb)
tgz=$packages/emrclient-$version-linux-x86_64.tar.gz
[ -f "$tgz" ] || fail "no $tgz"

depends=$(dpkg-deb -f "$deb" Depends)
for runtime in libxerces-c libace- libicu libstdc++6 libc6; do
    echo "$depends" | grep -q "$runtime" || fail "Depends lacks $runtime: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
usr=$root/usr
libdir=$(dirname "$(ls "$usr"/lib/*/libemrclient.so.$version "$usr"/lib/libemrclient.so.$version 2>/dev/null | head -n 1)")
[ -d "$libdir" ] || fail "no libemrclient.so.$version in the package"
major=${version%%.*}
[ "$(readlink "$libdir/libemrclient.so")" = "libemrclient.so.$major" ] ||
    fail "libemrclient.so does not point to libemrclient.so.$major"
[ "$(readlink "$libdir/libemrclient.so.$major")" = "libemrclient.so.$version" ] ||
    fail "libemrclient.so.$major does not point to libemrclient.so.$version"
for file in include/emrclient/emrclient.h bin/emrclient share/man/man1/emrclient.1 \
    share/doc/emrclient/licenses/xerces-c/copyright share/doc/emrclient/licenses/ace/copyright \
    share/doc/emrclient/licenses/icu/copyright share/doc/emrclient/LICENSE \
    share/doc/emrclient/NOTICE share/doc/emrclient/CHANGELOG.md; do
    [ -e "$usr/$file" ] || fail "the package has no usr/$file"
done

# pkg-config and the CMake package give the scratch root's own paths.
pc_libdir=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --variable=libdir emrclient)
pc_includedir=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --variable=includedir emrclient)
[ "$(cd "$pc_libdir" && pwd -P)" = "$(cd "$libdir" && pwd -P)" ] || fail "pkg-config libdir $pc_libdir"
[ "$(cd "$pc_includedir" && pwd -P)" = "$(cd "$usr/include" && pwd -P)" ] ||
    fail "pkg-config includedir $pc_includedir"
PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --libs emrclient | grep -q -- "-lemrclient" ||
    fail "pkg-config --libs lacks -lemrclient"
cmake -S "$source_dir/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$work/consumer" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/consumer/consumer" | grep -qx 12 || fail "the consumer failed"

# The command finds the library installed beside it, and loads it by its plain name too.
printf '<t xid="5">12</t>' | "$usr/bin/emrclient" xid 5 | grep -qx 12 || fail "emrclient xid failed"
printf '<t xid="5">12</t>' | "$usr/bin/emrclient" --library "$libdir/libemrclient.so" xid 5 |
    grep -qx 12 || fail "emrclient --library .../libemrclient.so failed"

version_text=$("$usr/bin/emrclient" --version)
[ "$version_text" = "emrclient $version
library: $(cd "$libdir" && pwd -P)/libemrclient.so.$version" ] || fail "emrclient --version: $version_text"

# The tar.gz: the same files below its top folder.
mkdir "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
top=$work/tgz/emrclient-$version-linux-x86_64
(cd "$usr" && find . ! -type d | sort) >"$work/deb-files"
(cd "$top" && find . ! -type d | sort) >"$work/tgz-files"
cmp -s "$work/deb-files" "$work/tgz-files" || {
    diff "$work/deb-files" "$work/tgz-files" >&2
    fail "the tar.gz and the .deb hold different files"
}
printf '<t xid="5">12</t>' | "$top/bin/emrclient" xid 5 | grep -qx 12 ||
    fail "emrclient from the tar.gz failed"
echo "the .deb and the tar.gz install and work"
