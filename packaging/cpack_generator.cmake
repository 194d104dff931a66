# SPDX-License-Identifier: Apache-2.0
# Settings of one CPack generator (CPACK_PROJECT_CONFIG_FILE, read as each one starts).
# The tar.gz ships its binaries stripped, as the .deb packages do; their debug information,
# with the same build IDs, is in the -dbgsym packages, which the .deb generator makes from the
# unstripped files.
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_STRIP_FILES ON)
endif()
