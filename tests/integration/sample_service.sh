#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Starts or stops the sample record service for the integration tests (a CTest fixture).
#   sample_service.sh start STATE_DIR   starts it on an ephemeral port of 127.0.0.1, waits until
#                                       it is ready, writes STATE_DIR/port and STATE_DIR/pid
#   sample_service.sh stop STATE_DIR    ends it by the process id it was started with
# The service also stops by itself after ten minutes.
set -eu
action=$1
state=$2
service_dir=$(cd "$(dirname "$0")/../../sample-service" && pwd)

case "$action" in
start)
    mkdir -p "$state"
    rm -f "$state/port" "$state/pid" "$state/out"
    node "$service_dir/server.js" --port 0 --lifetime 600 </dev/null >"$state/out" 2>"$state/err" &
    echo $! >"$state/pid"
    tries=0
    while ! grep -q '^ready ' "$state/out" 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
            echo "the sample service did not start:" >&2
            cat "$state/err" >&2
            exit 1
        fi
        sleep 0.1
    done
    sed -n 's/^ready //p' "$state/out" >"$state/port"
    ;;
stop)
    if [ -f "$state/pid" ]; then
        kill "$(cat "$state/pid")" 2>/dev/null || true
        rm -f "$state/pid"
    fi
    ;;
esac
