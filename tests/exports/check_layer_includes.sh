#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Checks that every include of the library's sources points down the layers
#
#   exports -> soap -> text -> platform
#
# (a layer may include itself and the layers below it), and that the command-line host
# includes nothing of src/ but the headers it shares on purpose. Prints each include that
# breaks the rule and exits 1. The build refuses such an include as well, but only with
# "No such file or directory".
#
#   check_layer_includes.sh SOURCE_DIR
set -eu
root=${1:?usage: check_layer_includes.sh SOURCE_DIR}
layers="platform text soap exports"

# The layers a layer may include: itself and those below it.
usable() {
    for layer in $layers; do
        printf ' %s' "$layer"
        [ "$layer" = "$1" ] && return
    done
}

# FILE: its includes of a layer folder, as "LINE LAYER PATH".
layer_includes() {
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(platform\|text\|soap\|exports\)/' "$1" |
        sed 's/^\([0-9]*\):.*"\([a-z_]*\)\/\([^"]*\)".*/\1 \2 \3/'
}

# The headers the command-line host shares with the library, each header-only on the standard
# library alone: it must read a setting, or ask a service, exactly as the library does.
#   ansi_code_page_setting.h  the code page its bytes are in (conversions for the terminal)
#   timeout_setting.h         check: the two time-outs and the rule that reads both
#   standby_list_rule.h       check: the standby servers as the library splits the list
#   call_log_setting.h        check and --verbose: the call log's variable
#   record_service_paths.h    check: where each record service is asked for its description
#   ascii_markup_code_page.h  the code pages it refuses as the library does (on ICU, which the
#                             host links for its conversions, beside the standard library)
#   log_file_open.h           --verbose: the user's own log opened as the library opens it
#                             (on the system's calls)
#   tls_setting.h             --server and check: which servers are reached over TLS, and
#                             the pins, as the library reads them
#   tls_stream.h              check: the library's TLS stream, built in with its system files
#                             (on the system's sockets and TLS), verifies a server as it does
#   wide_string.h             check: the CA file's path as the library hands it to the stream
shared=" platform/ansi_code_page_setting.h platform/timeout_setting.h platform/standby_list_rule.h"
shared="$shared platform/call_log_setting.h platform/record_service_paths.h"
shared="$shared platform/ascii_markup_code_page.h platform/log_file_open.h platform/tls_setting.h"
shared="$shared platform/tls_stream.h platform/wide_string.h"

violations() {
    for layer in $layers; do
        allowed=$(usable "$layer")
        find "$root/src/$layer" -type f \( -name '*.h' -o -name '*.cpp' \) | sort |
            while read -r file; do
                layer_includes "$file" | while read -r line target path; do
                    case " $allowed " in
                        *" $target "*) ;;
                        *) echo "${file#"$root"/}:$line includes \"$target/$path\" from a layer" \
                            "above: $layer may use only$allowed" ;;
                    esac
                done
            done
    done
    find "$root/tools/emrclient" -type f \( -name '*.h' -o -name '*.cpp' \) | sort |
        while read -r file; do
            layer_includes "$file" | while read -r line target path; do
                case " $shared " in
                    *" $target/$path "*) continue ;;
                esac
                echo "${file#"$root"/}:$line includes \"$target/$path\": the command-line host" \
                    "uses only the exports and$shared"
            done
        done
}

found=$(violations)
if [ -n "$found" ]; then
    echo "$found" >&2
    exit 1
fi
echo "every include points down the layers"
