#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# emrclient.h as the compilers of old host programs take it: Visual C++ 6 and 2008 know C89
# and C++98 and ship no <stdint.h>. The header is compiled as C89 and as C++98, pedantic and
# with warnings as errors, by each compiler given, with no system header visible at all
# (-nostdinc), so an include of <stdint.h> fails; and as C99 and C++11, where its 32-bit type is
# int32_t itself.
#   check_header_old_compilers.sh <include dir> <C compiler> <C++ compiler> [<C> <C++> ...]
set -eu
include=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/host.c" <<'HOST'
#include "emrclient/emrclient.h"

/* What an old host does with the header: pointers to the functions, and a call's result. */
static emrclient_int32(EMRCLIENT_CALL* fetch)(const char*, const char*, const char*, char*) =
    InitParser;
static emrclient_InitParser3_fn templated = 0;
static emrclient_int32 last = 0;

int UseTheHeader(void) {
    return fetch != 0 && templated == 0 && last == 0 && sizeof(emrclient_int32) == 4;
}
HOST
cp "$work/host.c" "$work/host.cpp"
cat >"$work/modern.c" <<'HOST'
#include <stdint.h>

#include "emrclient/emrclient.h"

int32_t* ShowsTheSameType(emrclient_int32* value) {
    return value;
}
HOST
cp "$work/modern.c" "$work/modern.cpp"

while [ "$#" -ge 2 ]; do
    cc=$1
    cxx=$2
    shift 2
    "$cc" -std=c89 -pedantic -Wall -Wextra -Werror -nostdinc -I"$include" -fsyntax-only \
        "$work/host.c"
    "$cxx" -std=c++98 -pedantic -Wall -Wextra -Werror -nostdinc -nostdinc++ -I"$include" \
        -fsyntax-only "$work/host.cpp"
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror -I"$include" -fsyntax-only "$work/modern.c"
    "$cxx" -std=c++11 -pedantic -Wall -Wextra -Werror -I"$include" -fsyntax-only \
        "$work/modern.cpp"
    echo "$cc and $cxx: C89 and C++98 without <stdint.h>, C99 and C++11 with it"
done
