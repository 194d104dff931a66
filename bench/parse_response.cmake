# ParseResponse of a 16 MiB reply against a bare Xerces-C parse of the same bytes.
find_package(benchmark REQUIRED)
add_executable(parse_response_bench ${CMAKE_CURRENT_LIST_DIR}/parse_response_bench.cpp)
target_link_libraries(parse_response_bench PRIVATE emrclient_exports emrclient_bench_support
    emrclient_warnings)
