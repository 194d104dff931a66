# The HTTP exchange, its receive loop, the standby servers and the service client.
target_sources(emrclient_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/chunked_body.cpp
    ${CMAKE_CURRENT_LIST_DIR}/content_length_scan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive_loop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/standby_servers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/web_service_client.cpp)
