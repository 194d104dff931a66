target_sources(emrclient_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/soap_protocol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soap_request_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/soap_response_reader.cpp)
