# SPDX-License-Identifier: Apache-2.0
# CPACK_POST_BUILD_SCRIPTS: run when CPack has made the packages, before it copies them out.
# Two things CPack's .deb generator (CMake 3.25) does otherwise than Debian expects, which no
# setting changes, mended here with dpkg-deb:
# - It writes a postinst and a postrm that call ldconfig for every library under /usr/lib. The
#   library's package has an ldconfig trigger (packaging/triggers), which makes dpkg run
#   ldconfig once at the end; scripts that only call it are left out.
# - Its -dbgsym packages list the files by their staging paths in md5sums, and they have no
#   documentation folder. The md5sums are made again from the files, and the documentation
#   folder is a link to that of the package whose debug information it holds (on which it
#   depends at the same version), as Debian's own -dbgsym packages have it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
find_program(emrclient_dpkg_deb dpkg-deb REQUIRED)

# The maintainer script CPack writes for ldconfig, $1 being the action it runs on.
function(emrclient_ldconfig_script action out)
    set(${out} "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"${action}\" ]; then\n\tldconfig\nfi\n"
        PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.d?deb$")
        continue()
    endif()
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND ${emrclient_dpkg_deb} --raw-extract "${package}" "${tree}"
        COMMAND_ERROR_IS_FATAL ANY)
    set(control "${tree}/DEBIAN")
    set(changed FALSE)

    if(EXISTS "${control}/triggers")
        file(STRINGS "${control}/triggers" triggers REGEX "^activate-noawait ldconfig$")
        if(triggers)
            foreach(script_action IN ITEMS postinst:configure postrm:remove)
                string(REPLACE ":" ";" script_action ${script_action})
                list(GET script_action 0 script)
                list(GET script_action 1 action)
                emrclient_ldconfig_script(${action} expected)
                if(EXISTS "${control}/${script}")
                    file(READ "${control}/${script}" text)
                    if(text STREQUAL expected)
                        file(REMOVE "${control}/${script}")
                        set(changed TRUE)
                    endif()
                endif()
            endforeach()
        endif()
    endif()

    file(STRINGS "${control}/control" debug_package REGEX "^Auto-Built-Package: debug-symbols$")
    if(debug_package)
        file(STRINGS "${control}/control" name REGEX "^Package: ")
        string(REGEX REPLACE "^Package: " "" name "${name}")
        string(REGEX REPLACE "-dbgsym$" "" parent "${name}")
        file(MAKE_DIRECTORY "${tree}/usr/share/doc")
        file(CREATE_LINK ${parent} "${tree}/usr/share/doc/${name}" SYMBOLIC)
        file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
        list(SORT files)
        set(sums "")
        foreach(file IN LISTS files)
            if(NOT IS_SYMLINK "${tree}/${file}")
                file(MD5 "${tree}/${file}" sum)
                string(APPEND sums "${sum}  ${file}\n")
            endif()
        endforeach()
        file(WRITE "${control}/md5sums" "${sums}")
        set(changed TRUE)
    endif()

    if(changed)
        file(REMOVE "${package}")
        execute_process(COMMAND ${emrclient_dpkg_deb} --root-owner-group --build "${tree}"
            "${package}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
