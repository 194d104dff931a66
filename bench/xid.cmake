# Benchmarks of the foundation: the two xid exports and ReplaceAll over generated record
# documents, each against its side-by-side reference.

add_executable(xid_bench ${CMAKE_CURRENT_LIST_DIR}/xid_bench.cpp)
target_link_libraries(xid_bench PRIVATE emrclient_exports emrclient_bench_support emrclient_warnings)

add_executable(replace_all_bench ${CMAKE_CURRENT_LIST_DIR}/replace_all_bench.cpp)
target_link_libraries(replace_all_bench PRIVATE emrclient_exports emrclient_bench_support
    emrclient_warnings)
