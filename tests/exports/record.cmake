emrclient_add_host_test(record_export_test ${CMAKE_CURRENT_LIST_DIR}/record_exports_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/init_parser2_test.cpp)
target_link_libraries(record_export_test PRIVATE emrclient_test_support emrclient_test_gbk
    emrclient_test_resolver)
