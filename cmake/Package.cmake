# SPDX-License-Identifier: Apache-2.0
# Release packages with CPack (scripts/package runs it): on Windows a zip of the DLL's folder
# (cmake/Install.cmake), on Linux a tar.gz and a .deb of the install. Every file name carries
# the project version.
set(CPACK_PACKAGE_NAME emrclient)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Client library for the medical-record system's SOAP web services")
set(EMRCLIENT_PACKAGE_CONTACT "emrclient maintainers" CACHE STRING
    "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${EMRCLIENT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VENDOR "emrclient")
set(CPACK_STRIP_FILES OFF)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME emrclient-${PROJECT_VERSION}-win32)
else()
    set(CPACK_GENERATOR "TGZ;DEB")
    set(CPACK_PACKAGE_FILE_NAME emrclient-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
    # The .deb: its name after Debian's convention (emrclient_<version>_<arch>.deb), its
    # dependencies the runtime packages of the libraries it really links, as dpkg-shlibdeps
    # finds them.
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
 libemrclient fetches record documents from the record system's SOAP 1.1 web services and
 extracts values from them by their xid attribute; five exported C functions. The package
 holds the library, its header, pkg-config and CMake package files, and the emrclient command.")
endif()
include(CPack)
