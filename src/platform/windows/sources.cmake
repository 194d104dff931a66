# The Windows platform layer: Windows' own code-page conversions and environment, and the DLL
# frame (entry point, export table by module-definition file, everything linked statically).
target_sources(emrclient_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/code_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/code_page_conversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/environment.cpp)

# How the DLL is linked: the module-definition file gives exactly the five names and ordinals,
# and the C++ runtime, winpthread, Xerces-C and ACE are linked in, so the DLL needs only
# Windows' own system DLLs.
function(emrclient_platform_library target)
    set(definitions ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.def)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library_lifecycle.cpp
        ${definitions})
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
        -Wl,--no-undefined -Wl,--enable-stdcall-fixup)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${definitions})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME emrclient
        IMPORT_PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
