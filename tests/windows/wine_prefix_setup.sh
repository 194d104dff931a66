#!/bin/sh
# The Wine tests' set-up fixture: one wineserver for the prefix, persistent until the clean-up
# fixture ends it (or LINGER seconds after its last client, should the clean-up never run), and
# the prefix made by wineboot through that server.
#   wine_prefix_setup.sh <wineserver> <wineboot> <linger seconds>
# WINEPREFIX and the other Wine settings come from the environment.
set -eu
wineserver=$1
wineboot=$2
linger=$3

mkdir -p "$WINEPREFIX"
# A server already running for the prefix (a repeated set-up, or one a wine process started
# and that is about to exit) cannot be made persistent from outside: it is ended first, and
# the persistent one started. wineserver returns once the new server listens.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
# The server, and the prefix's system processes that wineboot starts and that live as long as
# it does, outlive this script: none of them may hold the test's output open, or CTest would
# wait for it to close. wineboot's own words are shown once it is done.
"$wineserver" -p"$linger" </dev/null >/dev/null 2>&1
log=$WINEPREFIX/wineboot.log
status=0
"$wineboot" -i </dev/null >"$log" 2>&1 || status=$?
cat "$log"
exit "$status"
