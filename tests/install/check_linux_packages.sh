#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The Linux packages of scripts/package. The three .deb packages, split as Debian splits a
# library: libemrclient<major> holds the library with its SOVERSION link, its shlibs file and
# ldconfig trigger; libemrclient-dev the header, the .so link, the pkg-config and CMake package
# files; emrclient the command and its compressed manual page; the last two depend on the first
# at this version, and the first on the runtime packages of what the library links. Each has
# its copyright file (machine-readable) and changelog.gz; the binaries are stripped, their debug
# information in -dbgsym packages under their build IDs. Unpacked together into a scratch root
# (dpkg -x), a consumer builds and runs against them and the command runs. The tar.gz holds the
# same files and SHA256SUMS of them, and its command runs from wherever it is unpacked.
#   check_linux_packages.sh <package dir> <version>
set -eu
packages=$1
version=$2
source_dir=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$source_dir/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

major=${version%%.*}
arch=$(dpkg --print-architecture)
runtime=libemrclient$major
deb_of() { echo "$packages/${1}_${version}_$arch.deb"; }
for package in "$runtime" libemrclient-dev emrclient; do
    [ -f "$(deb_of "$package")" ] || fail "no $(deb_of "$package")"
done
tgz=$packages/emrclient-$version-linux-x86_64.tar.gz
[ -f "$tgz" ] || fail "no $tgz"

field() { dpkg-deb -f "$(deb_of "$1")" "$2"; }
depends=$(field "$runtime" Depends)
for library in libxerces-c libace- libicu libssl3 libstdc++6 libc6; do
    echo "$depends" | grep -q "$library" || fail "$runtime: Depends lacks $library: $depends"
done
for package in libemrclient-dev emrclient; do
    field "$package" Depends | tr ',' '\n' | grep -qx " *$runtime (= $version)" ||
        fail "$package does not depend on $runtime (= $version): $(field "$package" Depends)"
done
for package in "$runtime" libemrclient-dev emrclient; do
    # Debian wants a name and an address; the synopsis is the package's own, not repeated.
    field "$package" Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
        fail "$package: Maintainer is not 'name <address>': $(field "$package" Maintainer)"
    synopsis=$(field "$package" Description | head -n 1)
    field "$package" Description | tail -n +2 | grep -qxF " $synopsis" &&
        fail "$package: the synopsis is repeated in the description"
done
[ "$(field "$runtime" Description | head -n 1)" != "$(field emrclient Description | head -n 1)" ] ||
    fail "$runtime and emrclient have one synopsis"

# The library package's control files: shlibs for dpkg-shlibdeps of programs that link the
# library, an ldconfig trigger, and no maintainer script that only calls ldconfig.
dpkg-deb -e "$(deb_of "$runtime")" "$work/control"
grep -qx "libemrclient $major $runtime (>= $version)" "$work/control/shlibs" ||
    fail "$runtime: shlibs: $(cat "$work/control/shlibs")"
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" || fail "$runtime: no ldconfig trigger"
for script in postinst postrm; do
    [ ! -e "$work/control/$script" ] || ! grep -q ldconfig "$work/control/$script" ||
        fail "$runtime: $script calls ldconfig, which the trigger does"
done

# Each file in the package it belongs to.
libdir_in_deb=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
in_package() {
    dpkg-deb -c "$(deb_of "$1")" | awk '{print $6}' | grep -qx "./$2" ||
        fail "$1 does not hold /$2"
}
in_package "$runtime" "$libdir_in_deb/libemrclient.so.$version"
in_package "$runtime" "$libdir_in_deb/libemrclient.so.$major"
for file in "$libdir_in_deb/libemrclient.so" usr/include/emrclient/emrclient.h \
    "$libdir_in_deb/pkgconfig/emrclient.pc" "$libdir_in_deb/cmake/emrclient/emrclientConfig.cmake"; do
    in_package libemrclient-dev "$file"
done
in_package emrclient usr/bin/emrclient
in_package emrclient usr/share/man/man1/emrclient.1.gz

root=$work/root
for package in "$runtime" libemrclient-dev emrclient; do
    dpkg -x "$(deb_of "$package")" "$root"
done
usr=$root/usr

# gzip -9n: best compression (XFL 2), no name (FLG bit 3) and no time stamp (MTIME 0).
check_gzip_9n() {
    header=$(od -An -tu1 -N10 "$1" | tr -s ' ' | sed 's/^ //')
    # shellcheck disable=SC2086 # one argument per byte
    set -- "$1" $header
    [ "$2 $3 $4" = "31 139 8" ] || fail "$1 is not gzip"
    [ $(($5 & 8)) -eq 0 ] || fail "$1 holds a file name (not gzip -n)"
    [ "$6 $7 $8 $9" = "0 0 0 0" ] || fail "$1 holds a time stamp (not gzip -n)"
    [ "${10}" -eq 2 ] || fail "$1 is not compressed with -9"
}
for package in "$runtime" libemrclient-dev emrclient; do
    doc=$usr/share/doc/$package
    head -n 1 "$doc/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$package: the copyright file is not machine-readable"
    grep -q '^License: Apache-2.0$' "$doc/copyright" || fail "$package: copyright names no Apache-2.0"
    check_gzip_9n "$doc/changelog.gz"
    gzip -dc "$doc/changelog.gz" | cmp -s - "$checkout/CHANGELOG.md" ||
        fail "$package: changelog.gz is not CHANGELOG.md"
done
# The copyright file names every third-party text the library's package carries.
for text in "$usr/share/doc/$runtime"/licenses/*/*; do
    [ -f "$text" ] || fail "$runtime carries no license texts"
    grep -qx "Files: ${text#"$root/"}" "$usr/share/doc/$runtime/copyright" ||
        fail "the copyright file does not name ${text#"$root/"}"
done
check_gzip_9n "$usr/share/man/man1/emrclient.1.gz"
gzip -dc "$usr/share/man/man1/emrclient.1.gz" | cmp -s - "$checkout/tools/emrclient/emrclient.1" ||
    fail "emrclient.1.gz is not tools/emrclient/emrclient.1"

libdir=$root/$libdir_in_deb
[ "$(readlink "$libdir/libemrclient.so")" = "libemrclient.so.$major" ] ||
    fail "libemrclient.so does not point to libemrclient.so.$major"
[ "$(readlink "$libdir/libemrclient.so.$major")" = "libemrclient.so.$version" ] ||
    fail "libemrclient.so.$major does not point to libemrclient.so.$version"
for file in include/emrclient/emrclient.h bin/emrclient share/man/man1/emrclient.1.gz \
    "share/doc/$runtime/licenses/xerces-c/copyright" "share/doc/$runtime/licenses/ace/copyright" \
    "share/doc/$runtime/licenses/icu/copyright" "share/doc/$runtime/LICENSE" \
    "share/doc/$runtime/NOTICE"; do
    [ -e "$usr/$file" ] || fail "the packages have no usr/$file"
done

# Stripped binaries; the debug information of each in a -dbgsym package, under its build ID.
build_id() {
    readelf -n "$1" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p'
}
for binary_package in "$libdir/libemrclient.so.$version:$runtime" "$usr/bin/emrclient:emrclient"; do
    binary=${binary_package%:*}
    package=${binary_package##*:}
    readelf -S -W "$binary" | grep -Eq ' \.(debug_info|symtab) ' && fail "$binary is not stripped"
    id=$(build_id "$binary")
    [ -n "$id" ] || fail "$binary has no build ID"
    debug=$packages/$package-dbgsym_${version}_$arch.ddeb
    [ -f "$debug" ] || fail "no $debug"
    [ "$(dpkg-deb -f "$debug" Depends)" = "$package (= $version)" ] ||
        fail "$debug does not depend on $package (= $version)"
    mkdir -p "$work/debug/$package"
    dpkg -x "$debug" "$work/debug/$package"
    debug_file=$work/debug/$package/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
    [ -f "$debug_file" ] || fail "$debug has no debug file for build ID $id"
    readelf -S -W "$debug_file" 2>/dev/null | grep -q ' \.debug_info ' || fail "$debug_file holds no DWARF"
done

# Stripping keeps the five exports, the renamed _InitParser3@20 among them, for dlsym.
cat >"$work/exports.c" <<'C'
#include <dlfcn.h>
#include <stdio.h>
int main(int argc, char **argv) {
    static const char *const names[] = {"InitParser", "InitParser2", "_InitParser3@20",
                                        "GetXidData", "GetXidData2"};
    void *library = dlopen(argv[argc - 1], RTLD_NOW);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    for (unsigned i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (!dlsym(library, names[i])) {
            fprintf(stderr, "no %s\n", names[i]);
            return 1;
        }
    }
    return 0;
}
C
cc -o "$work/exports" "$work/exports.c" -ldl
"$work/exports" "$libdir/libemrclient.so.$version" || fail "the packaged library lacks an export"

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

# The tar.gz: the files of the three packages below its top folder, and SHA256SUMS of them all,
# which sha256sum -c checks there.
mkdir "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
top=$work/tgz/emrclient-$version-linux-x86_64
(cd "$usr" && find . ! -type d | sort) >"$work/deb-files"
(cd "$top" && find . ! -type d ! -path ./SHA256SUMS | sort) >"$work/tgz-files"
cmp -s "$work/deb-files" "$work/tgz-files" || {
    diff "$work/deb-files" "$work/tgz-files" >&2
    fail "the tar.gz and the .deb packages hold different files"
}
[ -f "$top/SHA256SUMS" ] || fail "the tar.gz has no SHA256SUMS"
(cd "$top" && sha256sum --quiet --strict -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS failed"
sed 's/^[0-9a-f]\{64\}  /.\//' "$top/SHA256SUMS" | sort | cmp -s - "$work/tgz-files" ||
    fail "SHA256SUMS does not list exactly the files of the tar.gz"
printf '<t xid="5">12</t>' | "$top/bin/emrclient" xid 5 | grep -qx 12 ||
    fail "emrclient from the tar.gz failed"
echo "the .deb packages and the tar.gz install and work"
