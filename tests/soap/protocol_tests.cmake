emrclient_add_unit_test(soap_protocol_test
    ${CMAKE_CURRENT_LIST_DIR}/soap_protocol_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/request_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/response_reader_test.cpp)
