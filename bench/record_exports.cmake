# The record exports through the loaded library against a loopback record service, with a
# small program that measures one call's peak memory in a fresh process.
find_package(benchmark REQUIRED)

# The loopback server and the host loader of the tests; built here as well when the tests
# are not configured.
if(TARGET emrclient_test_support)
    set(record_bench_server emrclient_test_support)
else()
    add_library(record_bench_server STATIC
        ${PROJECT_SOURCE_DIR}/tests/support/scripted_server.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/scripted_replies.cpp)
    target_include_directories(record_bench_server PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(record_bench_server PUBLIC Threads::Threads)
    set(record_bench_server record_bench_server)
endif()
if(TARGET emrclient_test_host)
    set(record_bench_host emrclient_test_host)
else()
    add_library(record_bench_host STATIC
        ${PROJECT_SOURCE_DIR}/tests/support/host_library_dlopen.cpp)
    target_include_directories(record_bench_host PUBLIC ${PROJECT_SOURCE_DIR}/include
        ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(record_bench_host PRIVATE
        EMRCLIENT_LIBRARY_PATH="$<TARGET_FILE:emrclient>")
    target_link_libraries(record_bench_host PUBLIC ${CMAKE_DL_LIBS})
    add_dependencies(record_bench_host emrclient)
    set(record_bench_host record_bench_host)
endif()

add_executable(record_peak_memory ${CMAKE_CURRENT_LIST_DIR}/record_peak_memory.cpp)
target_link_libraries(record_peak_memory PRIVATE ${record_bench_host} emrclient_warnings)

add_executable(record_exports_bench
    ${CMAKE_CURRENT_LIST_DIR}/record_exports_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_documents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_peak_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_raw_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_service.cpp)
target_include_directories(record_exports_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(record_exports_bench PRIVATE ${record_bench_server} ${record_bench_host}
    emrclient_bench_support emrclient_warnings)
# The bench starts record_peak_memory from its own folder.
add_dependencies(record_exports_bench record_peak_memory)
