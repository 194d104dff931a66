# Benchmarks of the foundation: the two xid exports and ReplaceAll over generated record
# documents, each against its side-by-side reference.
find_package(benchmark REQUIRED)

if(NOT TARGET emrclient_bench_support)
    add_library(emrclient_bench_support STATIC ${CMAKE_CURRENT_LIST_DIR}/document_generator.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ratio_report.cpp)
    target_include_directories(emrclient_bench_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(emrclient_bench_support PUBLIC benchmark::benchmark ICU::uc
        PRIVATE emrclient_warnings)
endif()

add_executable(xid_bench ${CMAKE_CURRENT_LIST_DIR}/xid_bench.cpp)
target_link_libraries(xid_bench PRIVATE emrclient_core emrclient_bench_support emrclient_warnings)

add_executable(replace_all_bench ${CMAKE_CURRENT_LIST_DIR}/replace_all_bench.cpp)
target_link_libraries(replace_all_bench PRIVATE emrclient_core emrclient_bench_support
    emrclient_warnings)
