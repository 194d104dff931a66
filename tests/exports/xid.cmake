emrclient_add_host_test(xid_export_test ${CMAKE_CURRENT_LIST_DIR}/xid_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xid_data2_test.cpp)
emrclient_add_host_test(library_lifecycle_test ${CMAKE_CURRENT_LIST_DIR}/library_lifecycle_test.cpp)
target_link_libraries(library_lifecycle_test PRIVATE XercesC::XercesC)
add_test(NAME export_table COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_export_table.sh
    $<TARGET_FILE:emrclient> ${CMAKE_CURRENT_LIST_DIR}/export_table.txt)
emrclient_add_unit_test(record_parts_test ${CMAKE_CURRENT_LIST_DIR}/record_type_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/export_frame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/root_rename_test.cpp)
add_test(NAME layer_includes COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.sh
    ${PROJECT_SOURCE_DIR})
