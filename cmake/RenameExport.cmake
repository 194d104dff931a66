# SPDX-License-Identifier: Apache-2.0
# emrclient_rename_export(target old new): after `target` (a shared library) is linked, its dynamic
# symbol `old` is renamed to `new`. The GNU linkers read "@" in a symbol name as a version marker,
# so a name such as "_InitParser3@20" is linked as a same-length placeholder and renamed here. The
# rename rebuilds the SysV .hash table only, so the target is linked without .gnu.hash.
function(emrclient_rename_export target old new)
    string(LENGTH "${old}" old_length)
    string(LENGTH "${new}" new_length)
    if(old_length EQUAL 0 OR NOT old_length EQUAL new_length)
        message(FATAL_ERROR
            "emrclient_rename_export: \"${old}\" and \"${new}\" must have the same length")
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "SHARED_LIBRARY" AND NOT type STREQUAL "MODULE_LIBRARY")
        message(FATAL_ERROR "emrclient_rename_export: ${target} is not a shared library")
    endif()
    target_link_options(${target} PRIVATE -Wl,--hash-style=sysv)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND emrclient-export-name $<TARGET_FILE:${target}> ${old} ${new}
        COMMENT "Exporting ${old} of ${target} as ${new}"
        VERBATIM)
    add_dependencies(${target} emrclient-export-name)
endfunction()
