#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The Wine tests' set-up fixture: one wineserver for the prefix, persistent until the clean-up
# fixture ends it (or LINGER seconds after its last client, should the clean-up never run), and
# the prefix made by wineboot through that server.
#   wine_prefix_setup.sh <wineserver> <wineboot> <linger seconds>
# WINEPREFIX and the other Wine settings come from the environment.
set -u
wineserver=$1
wineboot=$2
linger=$3

mkdir -p "$WINEPREFIX" || exit 1
log=$WINEPREFIX/wineboot.log

# A server already running for the prefix (a repeated set-up, or one a wine process started
# and that is about to exit) cannot be made persistent from outside: it is ended first, and
# the persistent one started; wineserver returns once the new server listens. The server, and
# the prefix's system processes that wineboot starts and that live as long as it does,
# outlive this script: none of them may hold the test's output open, or CTest would wait for
# it to close, so wineboot's words go to a log that is shown once it is done. A server that
# is still going away when the next one starts makes the start fail: the set-up then tries
# again.
attempt=1
while :; do
    "$wineserver" -k 2>/dev/null
    "$wineserver" -w 2>/dev/null
    if "$wineserver" -p"$linger" </dev/null >/dev/null 2>&1 &&
        "$wineboot" -i </dev/null >"$log" 2>&1; then
        cat "$log"
        exit 0
    fi
    echo "wine_prefix_setup: attempt $attempt failed" >&2
    cat "$log" >&2 2>/dev/null
    [ "$attempt" -lt 3 ] || exit 1
    attempt=$((attempt + 1))
    sleep 1
done
