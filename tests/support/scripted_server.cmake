# The scripted loopback server and its reply builders, for unit and library-level tests.
add_library(emrclient_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/scripted_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scripted_replies.cpp)
target_include_directories(emrclient_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(emrclient_test_support PUBLIC Threads::Threads PRIVATE emrclient_warnings)

# The test process's resolver: link it into a test executable (an OBJECT library, so its
# definitions always land in the executable) and the executable exports them.
add_library(emrclient_test_resolver OBJECT ${CMAKE_CURRENT_LIST_DIR}/resolver_interposer.cpp)
target_include_directories(emrclient_test_resolver PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(emrclient_test_resolver PUBLIC ${CMAKE_DL_LIBS} PRIVATE emrclient_warnings)
target_link_options(emrclient_test_resolver INTERFACE -rdynamic)
