# Run under ThreadSanitizer by scripts/test (label threads).
add_executable(export_threads_test ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp)
target_link_libraries(export_threads_test PRIVATE emrclient_test_host emrclient_test_support
    emrclient_test_gbk GTest::gtest_main emrclient_warnings)
gtest_discover_tests(export_threads_test DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS threads)
