include(CMakePackageConfigHelpers)

install(TARGETS emrclient EXPORT emrclientTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/emrclient)
# Consumers get the header and the library; the library's own dependencies stay private.
set_target_properties(emrclient PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
install(EXPORT emrclientTargets NAMESPACE emrclient::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/emrclient)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/emrclientConfig.cmake.in
    ${PROJECT_BINARY_DIR}/emrclientConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/emrclient)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/emrclientConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/emrclientConfig.cmake
    ${PROJECT_BINARY_DIR}/emrclientConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/emrclient)

configure_file(${PROJECT_SOURCE_DIR}/cmake/emrclient.pc.in ${PROJECT_BINARY_DIR}/emrclient.pc
    @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/emrclient.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
