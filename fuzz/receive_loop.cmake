# libFuzzer target over the receive loop with arbitrary replies in arbitrary reads, checked
# against the plain form of the rule (tests/soap/naive_receive.h). Links the coverage-
# instrumented objects when this folder defines them (emrclient_fuzz_core).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(receive_loop_fuzzer ${CMAKE_CURRENT_LIST_DIR}/receive_loop_fuzzer.cpp)
    target_include_directories(receive_loop_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(receive_loop_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(receive_loop_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(receive_loop_fuzzer PRIVATE emrclient_warnings
        $<IF:$<TARGET_EXISTS:emrclient_fuzz_core>,emrclient_fuzz_core,emrclient_core>)
endif()
