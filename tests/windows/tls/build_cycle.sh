#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds tls_cycle.dll and cycle_host.exe (cycle_dll.cpp, cycle_host.c) into a directory.
#   build_cycle.sh <output directory>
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
i686-w64-mingw32-g++-posix -std=c++17 -O1 -Wall -Wextra -shared -I"$out/include" \
    -o "$out/tls_cycle.dll" "$here/cycle_dll.cpp" $sources -static -lsecur32 -lcrypt32 -lws2_32
i686-w64-mingw32-gcc-posix -O1 -Wall -Wextra -o "$out/cycle_host.exe" "$here/cycle_host.c" \
    -lws2_32
echo "$out/tls_cycle.dll $out/cycle_host.exe"
