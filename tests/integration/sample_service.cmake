# The five exports against the sample record service on its real SOAP stack.
find_program(NODE_EXECUTABLE node)
if(NODE_EXECUTABLE)
    set(state ${CMAKE_CURRENT_BINARY_DIR}/sample-service)
    add_test(NAME sample_service_start
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/sample_service.sh start ${state})
    add_test(NAME sample_service_stop
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/sample_service.sh stop ${state})
    set_tests_properties(sample_service_start PROPERTIES FIXTURES_SETUP sample_service)
    set_tests_properties(sample_service_stop PROPERTIES FIXTURES_CLEANUP sample_service)

    add_executable(sample_service_test ${CMAKE_CURRENT_LIST_DIR}/sample_service_test.cpp)
    target_link_libraries(sample_service_test PRIVATE emrclient_test_host emrclient_test_gbk
        GTest::gtest_main emrclient_warnings)
    target_compile_definitions(sample_service_test PRIVATE
        SAMPLE_SERVICE_PORT_FILE="${state}/port")
    gtest_discover_tests(sample_service_test DISCOVERY_TIMEOUT 60 PROPERTIES
        FIXTURES_REQUIRED sample_service TIMEOUT 120)
endif()
