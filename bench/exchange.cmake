# The receive loop and a whole Call, each against a raw-socket client in the same run, served
# by the scripted loopback server of the tests.

add_executable(exchange_bench ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp)
if(TARGET emrclient_test_support)
    target_link_libraries(exchange_bench PRIVATE emrclient_test_support)
else()
    # A build without tests still needs the server.
    target_sources(exchange_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/scripted_server.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/scripted_replies.cpp)
    target_include_directories(exchange_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
target_link_libraries(exchange_bench PRIVATE emrclient_exports emrclient_bench_support
    emrclient_warnings)
