#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# lintian on every Debian package of scripts/package (.deb and the -dbgsym .ddeb): no error,
# and no warning but those packaging/lintian-warnings.txt lists with their reason.
#   check_lintian.sh <package dir> <version> <known warnings file>
set -eu
packages=$1
version=$2
known=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

command -v lintian >/dev/null 2>&1 || fail "no lintian (scripts/setup installs it)"
[ -f "$known" ] || fail "no $known"
set --
for package in libemrclient0 libemrclient-dev emrclient; do
    file=$packages/${package}_${version}_$(dpkg --print-architecture).deb
    [ -f "$file" ] || fail "no $file"
    set -- "$@" "$file"
done
for file in "$packages"/*-dbgsym_"$version"_*.ddeb; do
    [ -f "$file" ] || fail "no -dbgsym package in $packages"
    set -- "$@" "$file"
done

# --fail-on none: lintian's own exit status then says only whether it could check at all.
lintian --tag-display-limit 0 --fail-on none "$@" >"$work/out" 2>"$work/err" || {
    cat "$work/out" "$work/err" >&2
    fail "lintian did not run to its end"
}
cat "$work/out"

status=0
errors=$(grep '^E: ' "$work/out" || true)
if [ -n "$errors" ]; then
    echo "lintian errors:" >&2
    echo "$errors" >&2
    status=1
fi
# A warning reads "W: <package>: <tag> [<context>]"; it is known when the list names its tag
# for that package or for every package ('*').
grep '^W: ' "$work/out" | while read -r _ package tag _; do
    package=${package%:}
    if ! awk -v p="$package" -v t="$tag" \
        '!/^#/ && NF >= 3 && ($1 == p || $1 == "*") && $2 == t {found = 1} END {exit !found}' \
        "$known"; then
        echo "a warning that $known does not list (with its reason): $package $tag" >&2
        echo unknown >>"$work/unknown"
    fi
done
[ ! -f "$work/unknown" ] || status=1
# A listed warning lintian no longer gives only makes the list stale: said, not failed.
grep -v '^#' "$known" | awk 'NF >= 3 {print $1, $2}' | while read -r package tag; do
    if [ "$package" = "*" ]; then
        pattern="^W: [^:]*: $tag( |\$)"
    else
        pattern="^W: $package: $tag( |\$)"
    fi
    grep -Eq "$pattern" "$work/out" ||
        echo "note: $known lists $package $tag, which lintian no longer gives"
done
[ "$status" -eq 0 ] || exit 1
echo "lintian: no error, no warning that is not known"
