# libFuzzer target over SoapProtocol11::ParseResponse with arbitrary received bytes.
#
# It links the coverage-instrumented copy of the library's objects when this folder defines
# one (emrclient_fuzz_core), so the fuzzer steers by the reader's own branches; otherwise the
# plain objects.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(parse_response_fuzzer ${CMAKE_CURRENT_LIST_DIR}/parse_response_fuzzer.cpp)
    target_compile_options(parse_response_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(parse_response_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(parse_response_fuzzer PRIVATE emrclient_warnings
        $<IF:$<TARGET_EXISTS:emrclient_fuzz_core>,emrclient_fuzz_core,emrclient_core>)
endif()
