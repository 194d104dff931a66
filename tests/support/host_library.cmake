# Test hosts that dlopen the built library.
add_library(emrclient_test_host STATIC ${CMAKE_CURRENT_LIST_DIR}/host_library.cpp)
target_include_directories(emrclient_test_host PUBLIC ${PROJECT_SOURCE_DIR}/include
    ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(emrclient_test_host PRIVATE
    EMRCLIENT_LIBRARY_PATH="$<TARGET_FILE:emrclient>")
target_link_libraries(emrclient_test_host PUBLIC ${CMAKE_DL_LIBS})
add_dependencies(emrclient_test_host emrclient)

# Expected texts in code page 936.
add_library(emrclient_test_gbk STATIC ${CMAKE_CURRENT_LIST_DIR}/gbk.cpp)
target_include_directories(emrclient_test_gbk PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(emrclient_test_gbk PUBLIC ICU::uc)
