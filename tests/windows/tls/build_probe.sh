#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds tls_probe.exe from the SChannel stream's sources, without ACE or the rest of the
# library, with the cross compiler of scripts/setup-windows.
#   build_probe.sh <output directory>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=$1
mkdir -p "$out/include"
ln -sfn "$root/src/platform" "$out/include/platform"
sources="$root/src/platform/tls_failure_words.cpp"
for file in "$root"/src/platform/windows/tls_*.cpp; do
    case $(basename "$file") in
    tls_slot_ledger.cpp) ;;
    *) sources="$sources $file" ;;
    esac
done
i686-w64-mingw32-g++-posix -std=c++17 -O1 -g -Wall -Wextra -Wpedantic -Wshadow \
    -I"$out/include" -o "$out/tls_probe.exe" "$here/tls_probe.cpp" $sources \
    -static -lsecur32 -lcrypt32 -lws2_32
echo "$out/tls_probe.exe"
