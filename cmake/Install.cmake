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

# The pkg-config file finds the prefix from its own place, so an install unpacked anywhere (a
# package's files under a scratch root, the tar.gz) gives its own paths.
file(RELATIVE_PATH EMRCLIENT_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" EMRCLIENT_PC_TO_PREFIX "${EMRCLIENT_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/emrclient.pc.in ${PROJECT_BINARY_DIR}/emrclient.pc
    @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/emrclient.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The command's manual page, and the license texts of the libraries the library links, from
# their Debian packages.
install(FILES ${PROJECT_SOURCE_DIR}/tools/emrclient/emrclient.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(library xerces-c:libxerces-c3* ace:libace-[0-9]* icu:libicu[0-9]*)
    string(REPLACE ":" ";" library ${library})
    list(GET library 0 name)
    list(GET library 1 pattern)
    file(GLOB copyright /usr/share/doc/${pattern}/copyright)
    if(copyright)
        list(GET copyright 0 copyright)
        install(FILES ${copyright} DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses/${name})
    else()
        message(WARNING "no /usr/share/doc/${pattern}/copyright: ${name}'s license is not installed")
    endif()
endforeach()
