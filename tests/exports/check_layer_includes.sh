#!/bin/sh
# Checks that every include of the library's sources points down the layers
#
#   exports -> soap -> text -> platform
#
# (a layer may include itself and the layers below it), and that the command-line host
# includes nothing of src/ but the one header it shares on purpose. Prints each include that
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
                [ "$target/$path" = platform/ansi_code_page_setting.h ] && continue
                echo "${file#"$root"/}:$line includes \"$target/$path\": the command-line host" \
                    "uses only the exports and platform/ansi_code_page_setting.h"
            done
        done
}

found=$(violations)
if [ -n "$found" ]; then
    echo "$found" >&2
    exit 1
fi
echo "every include points down the layers"
