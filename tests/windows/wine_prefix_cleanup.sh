#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The Wine tests' clean-up fixture: ends the prefix's wineserver (and every wine process of the
# prefix) and waits until it has gone. No server running is the wanted state, not a failure.
#   wine_prefix_cleanup.sh <wineserver>
set -eu
wineserver=$1
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
