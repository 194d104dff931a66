# Test hosts that dlopen the built library.
add_library(emrclient_test_host STATIC ${CMAKE_CURRENT_LIST_DIR}/host_library_dlopen.cpp)
target_include_directories(emrclient_test_host PUBLIC ${PROJECT_SOURCE_DIR}/include
    ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(emrclient_test_host PRIVATE
    EMRCLIENT_LIBRARY_PATH="$<TARGET_FILE:emrclient>")
# ICU keeps a process-wide table of its converters that only u_cleanup frees; a host test that
# unloads the library would unload ICU with it and LeakSanitizer would count that table. The
# test hosts keep ICU loaded, as any host that uses ICU itself does.
target_link_libraries(emrclient_test_host PUBLIC ${CMAKE_DL_LIBS} ICU::uc)
target_link_options(emrclient_test_host INTERFACE -Wl,--no-as-needed -licuuc -Wl,--as-needed)
add_dependencies(emrclient_test_host emrclient)

# Expected texts in code page 936.
add_library(emrclient_test_gbk STATIC ${CMAKE_CURRENT_LIST_DIR}/gbk.cpp)
target_include_directories(emrclient_test_gbk PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(emrclient_test_gbk PUBLIC ICU::uc)
