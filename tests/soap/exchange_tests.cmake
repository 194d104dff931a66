# The receive loop, chunked decoding, standby list and endpoint parsing, without a network.
emrclient_add_unit_test(exchange_unit_test
    ${CMAKE_CURRENT_LIST_DIR}/receive_loop_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chunked_body_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/standby_servers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/endpoint_url_test.cpp)
target_include_directories(exchange_unit_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)

# The exchange and the client against the scripted loopback server, with the test resolver.
emrclient_add_unit_test(exchange_test
    ${CMAKE_CURRENT_LIST_DIR}/exchange_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/standby_failover_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/web_service_client_test.cpp)
target_include_directories(exchange_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(exchange_test PRIVATE emrclient_test_support emrclient_test_resolver)

# Several threads at once; labelled so it can be run under ThreadSanitizer alone.
add_executable(exchange_threads_test ${CMAKE_CURRENT_LIST_DIR}/exchange_threads_test.cpp)
target_include_directories(exchange_threads_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(exchange_threads_test PRIVATE emrclient_test_main emrclient_warnings
    emrclient_test_support emrclient_test_resolver)
gtest_discover_tests(exchange_threads_test DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS threads)
