# SPDX-License-Identifier: Apache-2.0
include(CMakePackageConfigHelpers)

# The Windows DLL ships as a folder of its own (scripts/package zips it): the DLL and its debug
# file, the command-line host emrclient.exe beside it, the header, the module-definition file,
# the import library, README-windows.txt, the license texts of what is linked in, and
# SHA256SUMS of them all.
if(WIN32)
    install(FILES $<TARGET_FILE:emrclient> ${PROJECT_BINARY_DIR}/emrclient.dll.debug
        ${PROJECT_BINARY_DIR}/README-windows.txt DESTINATION .)
    # Beside the DLL, which it loads from its own folder.
    install(TARGETS emrclient-cli RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/include/emrclient/emrclient.h
        DESTINATION include/emrclient)
    install(FILES ${PROJECT_SOURCE_DIR}/src/platform/windows/exports.def DESTINATION .
        RENAME emrclient.def)
    install(FILES ${PROJECT_BINARY_DIR}/emrclient.lib DESTINATION lib)
    # The project's own licence and changes beside the third-party licence texts.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE
        DESTINATION licenses/emrclient)
    install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
    # Windows line ends: Notepad before Windows 10 (1809) shows bare line feeds as one long line.
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in
        ${PROJECT_BINARY_DIR}/README-windows.txt @ONLY NEWLINE_STYLE CRLF)
    # Xerces-C's and ACE's own texts, which scripts/setup-windows copies from their sources;
    # winpthread's (part of the mingw-w64 runtime) from the toolchain's Debian package.
    set(licenses ${EMRCLIENT_WINDOWS_PREFIX}/share/licenses)
    foreach(file xerces-c/LICENSE xerces-c/NOTICE ace/COPYING)
        if(NOT EXISTS ${licenses}/${file})
            message(FATAL_ERROR "${licenses}/${file} missing: run scripts/setup-windows")
        endif()
        get_filename_component(folder ${file} DIRECTORY)
        install(FILES ${licenses}/${file} DESTINATION licenses/${folder})
    endforeach()
    set(mingw_copyright /usr/share/doc/mingw-w64-i686-dev/copyright)
    if(EXISTS ${mingw_copyright})
        install(FILES ${mingw_copyright} DESTINATION licenses/mingw-w64-runtime)
    else()
        message(WARNING "${mingw_copyright} missing: the zip carries no winpthread license")
    endif()
    # SHA256SUMS last, of exactly the files this install wrote (not of whatever else the folder
    # holds), with their paths from the folder's top as sha256sum -c reads them there. It is
    # made when the folder is installed, so the zip's sums are of the files the zip carries,
    # the DLL as scripts/package signed it; sorted, so the same files give the same bytes.
    install(CODE [[
        set(emrclient_names "")
        foreach(emrclient_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
            file(RELATIVE_PATH emrclient_name "${CMAKE_INSTALL_PREFIX}" "${emrclient_file}")
            list(APPEND emrclient_names "${emrclient_name}")
        endforeach()
        list(REMOVE_ITEM emrclient_names SHA256SUMS)
        list(REMOVE_DUPLICATES emrclient_names)
        list(SORT emrclient_names)
        set(emrclient_top "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        set(emrclient_sums "")
        foreach(emrclient_name IN LISTS emrclient_names)
            file(SHA256 "${emrclient_top}/${emrclient_name}" emrclient_sum)
            string(APPEND emrclient_sums "${emrclient_sum}  ${emrclient_name}\n")
        endforeach()
        file(WRITE "${emrclient_top}/SHA256SUMS" "${emrclient_sums}")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/SHA256SUMS")
    ]])
    return()
endif()

# On Linux the install splits into three parts, which the .deb packages carry as Debian packages
# a library (cmake/Package.cmake): the shared library (component runtime, package
# libemrclient<SOVERSION>), what a program is built against it with (development,
# libemrclient-dev), and the command with its manual page (cli, emrclient;
# tools/emrclient/CMakeLists.txt installs the command). A plain cmake --install installs all
# three. Each package has a documentation folder of its own, as Debian wants it, with the
# copyright file and the changelog.
set(EMRCLIENT_RUNTIME_PACKAGE libemrclient${PROJECT_VERSION_MAJOR})
set(EMRCLIENT_DEVELOPMENT_PACKAGE libemrclient-dev)
set(EMRCLIENT_CLI_PACKAGE emrclient)
set(doc_root ${CMAKE_INSTALL_DATAROOTDIR}/doc)

install(TARGETS emrclient EXPORT emrclientTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
        NAMELINK_COMPONENT development
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/emrclient COMPONENT development)
# Consumers get the header and the library; the library's own dependencies stay private.
set_target_properties(emrclient PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
install(EXPORT emrclientTargets NAMESPACE emrclient::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/emrclient COMPONENT development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/emrclientConfig.cmake.in
    ${PROJECT_BINARY_DIR}/emrclientConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/emrclient)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/emrclientConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/emrclientConfig.cmake
    ${PROJECT_BINARY_DIR}/emrclientConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/emrclient COMPONENT development)

# The pkg-config file finds the prefix from its own place, so an install unpacked anywhere (a
# package's files under a scratch root, the tar.gz) gives its own paths.
file(RELATIVE_PATH EMRCLIENT_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" EMRCLIENT_PC_TO_PREFIX "${EMRCLIENT_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/emrclient.pc.in ${PROJECT_BINARY_DIR}/emrclient.pc
    @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/emrclient.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The manual page and the changelog are installed compressed with gzip -9n, as Debian wants
# them: -n leaves out the name and time stamp, so the same text gives the same bytes.
set(compressed ${PROJECT_BINARY_DIR}/compressed)
set(man_page ${compressed}/emrclient.1)
set(changelog ${compressed}/changelog)
add_custom_command(OUTPUT ${man_page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/tools/emrclient/emrclient.1 ${man_page}
    COMMAND gzip -9nf ${man_page}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/emrclient/emrclient.1
    COMMENT "Compressing the manual page" VERBATIM)
add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${changelog}
    COMMAND gzip -9nf ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    COMMENT "Compressing the changelog" VERBATIM)
add_custom_target(emrclient_compressed_docs ALL DEPENDS ${man_page}.gz ${changelog}.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)

# Every package: the machine-readable copyright file (packaging/copyright.in) and the changelog.
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright
    @ONLY)
foreach(component runtime development cli)
    string(TOUPPER ${component} name)
    install(FILES ${PROJECT_BINARY_DIR}/copyright ${changelog}.gz
        DESTINATION ${doc_root}/${EMRCLIENT_${name}_PACKAGE} COMPONENT ${component})
endforeach()

# The library's package also carries the README, the licence and NOTICE, and the license texts
# of the libraries the library links, from their Debian packages: the copyright file names
# them.
set(runtime_doc ${doc_root}/${EMRCLIENT_RUNTIME_PACKAGE})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/NOTICE DESTINATION ${runtime_doc} COMPONENT runtime)
foreach(library xerces-c:libxerces-c3* ace:libace-[0-9]* icu:libicu[0-9]*)
    string(REPLACE ":" ";" library ${library})
    list(GET library 0 name)
    list(GET library 1 pattern)
    file(GLOB copyright /usr/share/doc/${pattern}/copyright)
    if(copyright)
        list(GET copyright 0 copyright)
        install(FILES ${copyright} DESTINATION ${runtime_doc}/licenses/${name}
            COMPONENT runtime)
    else()
        message(WARNING "no /usr/share/doc/${pattern}/copyright: ${name}'s license is not installed")
    endif()
endforeach()
