# libFuzzer targets for the two xid exports.
#
# libFuzzer steers by the coverage of the code under test, so the fuzzers link a copy of the
# library's objects built with coverage instrumentation (emrclient_fuzz_core) instead of
# emrclient_core. Every fuzzer of this folder may link it.
if(NOT TARGET emrclient_fuzz_core)
    get_target_property(core_sources emrclient_core SOURCES)
    get_target_property(core_dir emrclient_core SOURCE_DIR)
    set(fuzz_core_sources "")
    foreach(source ${core_sources})
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${core_dir}/${source}")
        endif()
        list(APPEND fuzz_core_sources "${source}")
    endforeach()
    add_library(emrclient_fuzz_core OBJECT ${fuzz_core_sources})
    target_include_directories(emrclient_fuzz_core PUBLIC
        $<TARGET_PROPERTY:emrclient_core,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(emrclient_fuzz_core PUBLIC
        $<TARGET_PROPERTY:emrclient_core,INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(emrclient_fuzz_core PRIVATE -fsanitize=fuzzer-no-link)
    target_link_libraries(emrclient_fuzz_core PUBLIC XercesC::XercesC ICU::uc PkgConfig::ACE
        Threads::Threads PRIVATE emrclient_warnings)
endif()

# emrclient_add_xid_fuzzer(name source): a libFuzzer executable over the instrumented objects.
function(emrclient_add_xid_fuzzer name source)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE emrclient_fuzz_core emrclient_warnings)
endfunction()

emrclient_add_xid_fuzzer(get_xid_data_fuzzer ${CMAKE_CURRENT_LIST_DIR}/get_xid_data_fuzzer.cpp)
emrclient_add_xid_fuzzer(get_xid_data2_fuzzer ${CMAKE_CURRENT_LIST_DIR}/get_xid_data2_fuzzer.cpp)
