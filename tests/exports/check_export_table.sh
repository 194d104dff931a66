#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The library's dynamic symbol table defines exactly the names listed in the expected file.
set -eu
library=$1
expected=$2
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
if [ "$actual" != "$(sort "$expected")" ]; then
    echo "exported symbols differ from $expected:" >&2
    echo "$actual" >&2
    exit 1
fi
