# SPDX-License-Identifier: Apache-2.0
# Release packages with CPack (scripts/package runs it): on Windows a zip of the DLL's folder
# (cmake/Install.cmake), on Linux a tar.gz of the install and .deb packages split as Debian
# splits a library: libemrclient<SOVERSION> (the shared library), libemrclient-dev (header,
# link, pkg-config and CMake package files) and emrclient (the command), each with a -dbgsym
# package of its debug information where it has a binary. Every file name carries the project
# version.
set(CPACK_PACKAGE_NAME emrclient)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian wants a Maintainer as "name <address>". A build tree configured with the earlier
# default (a name alone) gets the new one; a value given on purpose stays, if well formed.
set(emrclient_default_contact "emrclient maintainers <maintainers@emrclient.invalid>")
set(EMRCLIENT_PACKAGE_CONTACT "${emrclient_default_contact}" CACHE STRING
    "Maintainer named in the packages, as: name <address>")
if(EMRCLIENT_PACKAGE_CONTACT STREQUAL "emrclient maintainers")
    set_property(CACHE EMRCLIENT_PACKAGE_CONTACT PROPERTY VALUE "${emrclient_default_contact}")
endif()
if(NOT EMRCLIENT_PACKAGE_CONTACT MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "EMRCLIENT_PACKAGE_CONTACT must be \"name <address>\": "
        "${EMRCLIENT_PACKAGE_CONTACT}")
endif()
set(CPACK_PACKAGE_CONTACT "${EMRCLIENT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VENDOR "emrclient")
# Stripping is the tar.gz's alone (packaging/cpack_generator.cmake): the .deb generator takes
# the debug information out into the -dbgsym packages itself, which it can do only from files
# that still have it.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_generator.cmake)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME emrclient-${PROJECT_VERSION}-win32)
else()
    set(CPACK_GENERATOR "TGZ;DEB")
    set(CPACK_PACKAGE_FILE_NAME emrclient-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
    # The tar.gz carries SHA256SUMS of its files, written once they are all in place.
    set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/sha256sums.cmake)

    # One .deb per install component (cmake/Install.cmake), each named after Debian's
    # convention (<package>_<version>_<arch>.deb), its dependencies the runtime packages of
    # the libraries its binaries really link, as dpkg-shlibdeps finds them, and the package
    # of the library itself, at this very version, where it needs it.
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL runtime development cli)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
    set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
    set(CPACK_COMPONENT_CLI_DEPENDS runtime)
    set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    # What CPack's .deb generator does otherwise than Debian expects, mended once it has made
    # the packages.
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_fixups.cmake)
    # The shlibs file: a program linked against this version works with any later one of the
    # same SOVERSION, since the five exports and their behaviour are the interface.
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
    # The synopsis is each package's own first description line. CPack puts
    # CPACK_PACKAGE_DESCRIPTION_SUMMARY in front of every description when it is set, which
    # gave the synopsis twice and would give all three packages one synopsis, so it is left
    # at CPack's default, which CPack does not add.
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${EMRCLIENT_RUNTIME_PACKAGE})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
    # dpkg runs ldconfig once, after the whole installation, when this package's files change.
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
    set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"client library for a medical-record system's SOAP web services
libemrclient fetches record documents from the record system's SOAP 1.1 web
services and extracts values from them by their xid attribute, through five
exported C functions that desktop programs load.

This package holds the shared library.")
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${EMRCLIENT_DEVELOPMENT_PACKAGE})
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"development files of libemrclient
libemrclient fetches record documents from the record system's SOAP 1.1 web
services and extracts values from them by their xid attribute, through five
exported C functions that desktop programs load.

This package holds the C header, the link to the shared library, the
pkg-config file and the CMake package (find_package(emrclient)).")
    set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${EMRCLIENT_CLI_PACKAGE})
    set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_CLI_DESCRIPTION
"command-line host of libemrclient
emrclient loads libemrclient exactly as a host program does and calls its
exports: it fetches records from a record service, extracts values by their
xid and checks the settings and the servers.

This package holds the emrclient command and its manual page.")
endif()
include(CPack)
