# How the shared library is linked on Linux: a version script exports exactly the five names,
# and InitParser3's placeholder name gets its "@" after the link.
function(emrclient_platform_library target)
    set(map ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.map)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library_lifecycle.cpp)
    target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--hash-style=sysv)
    # clang links its sanitizer runtimes into executables only, so a sanitized library has
    # undefined references by design.
    if(NOT EMRCLIENT_SANITIZE)
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})
    emrclient_rename_export(${target} _InitParser3_20 _InitParser3@20)
endfunction()
