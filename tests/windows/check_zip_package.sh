#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The Windows zip of scripts/package, unpacked: it holds what a Windows host needs; the
# smallest C host of its README-windows.txt and a host linked with its import library run
# under Wine against the DLL from the zip, and so does the README's C example that links it;
# emrclient.exe from the zip loads the DLL beside it; and the Wine host runs the DLL-only test
# cases (load and start, version resource, standby servers) against that DLL.
#   check_zip_package.sh <zip> <version> <mingw cc> <wine> <wine_test program> <README.md>
# WINEPREFIX and the other Wine settings come from the environment.
set -eu
zip=$1
version=$2
cc=$3
wine=$4
wine_test=$5
readme=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

[ -f "$zip" ] || fail "no $zip (scripts/package)"
unzip -q "$zip" -d "$work"
top=$work/emrclient-$version-win32
for file in emrclient.dll emrclient.dll.debug emrclient.exe include/emrclient/emrclient.h emrclient.def \
    lib/emrclient.lib README-windows.txt licenses/xerces-c/LICENSE licenses/xerces-c/NOTICE \
    licenses/ace/COPYING licenses/emrclient/LICENSE licenses/emrclient/NOTICE CHANGELOG.md; do
    [ -f "$top/$file" ] || fail "the zip has no $file"
done

# The README's host, built as the README says, run beside the DLL (its lines without the CR of
# their Windows line ends).
tr -d '\r' <"$top/README-windows.txt" | sed -n '/^---- host.c ----$/,/^---- end ----$/p' |
    sed '1d;$d' >"$work/host.c"
"$cc" -Wall -Wextra -o "$top/readme-host.exe" "$work/host.c"
printed=$(cd "$top" && "$wine" readme-host.exe | tr -d '\r')
[ "$printed" = 12 ] || fail "README-windows.txt's host printed '$printed'"

# A host that links the import library and calls the functions by name.
cat >"$work/linked.c" <<'HOST'
#include <stdio.h>

#include "emrclient/emrclient.h"

int main(void) {
    char first[64], second[2049];
    if (GetXidData("<t xid=\"5\">12</t>", "5", first) != 1 ||
        GetXidData2("<t xid=\"5\">34</t>", "5", second) != 1) {
        return 1;
    }
    printf("%s %s\n", first, second);
    return 0;
}
HOST
"$cc" -Wall -Wextra -I"$top/include" -o "$top/linked-host.exe" "$work/linked.c" \
    "$top/lib/emrclient.lib"
printed=$(cd "$top" && "$wine" linked-host.exe | tr -d '\r')
[ "$printed" = "12 34" ] || fail "the host linked with emrclient.lib printed '$printed'"

# The README's Windows example, built from the zip's folder as the README says: InitParser3 by
# name through the import library. Nobody listens on port 1 of the loopback, so the fetch fails
# with the library's failure text.
sed -n '/^<!-- example: linked-host.c -->$/,/^```$/p' "$readme" | sed '1,2d;$d' \
    >"$work/readme-linked.c"
grep -q 'InitParser3(' "$work/readme-linked.c" || fail "README.md has no linked-host.c"
(cd "$top" && "$cc" -Wall -Wextra -Werror -Iinclude -o readme-linked.exe "$work/readme-linked.c" \
    lib/emrclient.lib)
status=0
(cd "$top" && "$wine" readme-linked.exe 127.0.0.1:1 R1 3 >/dev/null 2>"$work/linked.err") ||
    status=$?
printf '链接WebService服务器错误.\r\n' | iconv -f UTF-8 -t GBK >"$work/linked.expected"
[ "$status" -eq 1 ] && cmp -s "$work/linked.err" "$work/linked.expected" ||
    fail "README.md's linked-host.c gave $status: $(iconv -f GBK -t UTF-8 <"$work/linked.err")"

# The command-line host from the zip finds the DLL beside it, and the DLL's version resource.
shown=$(cd "$top" && "$wine" emrclient.exe --version | tr -d '\r')
case $shown in
*"library file version: $version."*) ;;
*) fail "emrclient.exe --version from the zip printed '$shown'" ;;
esac
printed=$(printf '<t xid="5">56</t>' | (cd "$top" && "$wine" emrclient.exe xid 5) | tr -d '\r')
[ "$printed" = 56 ] || fail "emrclient.exe xid from the zip printed '$printed'"

# Each case in a program of its own, as CTest runs them: a case that counts on a fresh host
# process gets one.
cases=$("$wine_test" --gtest_list_tests --gtest_filter='WineDllTest.*:WineStartTest.*' |
    awk '/^[^ ]/ {suite = $1} /^  / {print suite $1}')
[ -n "$cases" ] || fail "no Wine cases listed"
for case in $cases; do
    EMRCLIENT_WINDOWS_DLL=$top/emrclient.dll "$wine_test" --gtest_filter="$case" \
        >"$work/case.log" 2>&1 || {
        cat "$work/case.log" >&2
        fail "$case failed against the zip's DLL"
    }
done

# README-windows.txt as Notepad shows it: every line ends with CR LF, and it is the UTF-8 it
# says it is.
readme=$top/README-windows.txt
bare=$(grep -n -v "$(printf '\r')\$" "$readme" | cut -d: -f1 | head -n 5 | tr '\n' ' ')
[ -z "$bare" ] || fail "README-windows.txt: lines without CR LF: $bare"
[ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' \n')" = 0d0a ] ||
    fail "README-windows.txt does not end with CR LF"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 || fail "README-windows.txt is not UTF-8"

# SHA256SUMS: every file of the zip but itself, each with its sum, from the top folder.
[ -f "$top/SHA256SUMS" ] || fail "the zip has no SHA256SUMS"
unzip -Z1 "$zip" | sed -n "s|^emrclient-$version-win32/||p" | grep -v -e '/$' -e '^$' |
    grep -vx SHA256SUMS | sort >"$work/zip-files"
cut -c 67- "$top/SHA256SUMS" | sort >"$work/summed-files"
cmp -s "$work/zip-files" "$work/summed-files" ||
    fail "SHA256SUMS does not list the zip's files: $(diff "$work/zip-files" "$work/summed-files" |
        sed -n 's/^[<>] //p' | tr '\n' ' ')"
for program in emrclient.dll emrclient.exe; do
    grep -q "^[0-9a-f]\{64\}  $program\$" "$top/SHA256SUMS" ||
        fail "SHA256SUMS does not list $program"
done
(cd "$top" && sha256sum --quiet -c SHA256SUMS) >"$work/sums.log" 2>&1 || {
    cat "$work/sums.log" >&2
    fail "the zip's files do not match its SHA256SUMS"
}

echo "the zip holds what a host needs, and its DLL passes under Wine"
