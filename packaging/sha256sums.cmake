# SPDX-License-Identifier: Apache-2.0
# CPACK_PRE_BUILD_SCRIPTS: run when a package's files are installed into its staging folder and
# before the package is made. The tar.gz gets SHA256SUMS of every file it carries, with paths
# from its top folder as `sha256sum -c SHA256SUMS` reads them there; sorted, so the same files
# give the same bytes. The .deb packages have dpkg's own md5sums.
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
    return()
endif()
set(top "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE "${top}" "${top}/*")
list(REMOVE_ITEM names SHA256SUMS)
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
    # A link is summed as its target's bytes, which is what sha256sum -c reads through it.
    file(SHA256 "${top}/${name}" sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${top}/SHA256SUMS" "${sums}")
