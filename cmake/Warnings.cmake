# SPDX-License-Identifier: Apache-2.0
# Warnings for the project's own targets; dependencies' headers come in as system headers.
add_library(emrclient_warnings INTERFACE)
target_compile_options(emrclient_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Wformat=2)
