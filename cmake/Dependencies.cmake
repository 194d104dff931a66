# SPDX-License-Identifier: Apache-2.0
if(WIN32)
    # Xerces-C and ACE cross-built for 32-bit Windows by scripts/setup-windows into one prefix.
    # Windows converts code pages itself, so ICU is not used there.
    set(EMRCLIENT_WINDOWS_PREFIX "" CACHE PATH
        "Prefix of the Xerces-C and ACE built for Windows (printed by scripts/setup-windows)")
    # A build tree given another prefix (a new recipe of scripts/setup-windows) finds the
    # libraries again, instead of keeping those its cache found in the old one.
    if(NOT "${EMRCLIENT_WINDOWS_PREFIX}" STREQUAL "${EMRCLIENT_WINDOWS_PREFIX_SEARCHED}")
        foreach(found XercesC_INCLUDE_DIR XercesC_LIBRARY_RELEASE XercesC_LIBRARY_DEBUG
                ACE_INCLUDE_DIR ACE_LIBRARY)
            unset(${found} CACHE)
        endforeach()
        set(EMRCLIENT_WINDOWS_PREFIX_SEARCHED "${EMRCLIENT_WINDOWS_PREFIX}" CACHE INTERNAL "")
    endif()
    list(APPEND CMAKE_FIND_ROOT_PATH ${EMRCLIENT_WINDOWS_PREFIX})
    find_package(XercesC 3.2 REQUIRED)
    find_path(ACE_INCLUDE_DIR ace/ACE.h REQUIRED)
    find_library(ACE_LIBRARY NAMES libACE.a ACE REQUIRED)
    # Named as on Linux, where pkg-config provides the target.
    add_library(PkgConfig::ACE STATIC IMPORTED)
    set_target_properties(PkgConfig::ACE PROPERTIES IMPORTED_LOCATION ${ACE_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${ACE_INCLUDE_DIR}
        INTERFACE_COMPILE_DEFINITIONS ACE_AS_STATIC_LIBS
        INTERFACE_LINK_LIBRARIES "ws2_32;mswsock;iphlpapi;wsock32;netapi32")
    add_library(ICU::uc INTERFACE IMPORTED)
    find_package(Threads REQUIRED)
    # nlohmann-json is header-only and needs nothing of the target system, so the command-line
    # host takes the Linux package's header. Its folder is linked into the build tree on its
    # own: the whole of /usr/include on the include path would put Linux's C headers before
    # mingw's.
    find_path(EMRCLIENT_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include
        NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
    set(nlohmann_json_only ${PROJECT_BINARY_DIR}/nlohmann-json-include)
    file(MAKE_DIRECTORY ${nlohmann_json_only})
    file(CREATE_LINK ${EMRCLIENT_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann ${nlohmann_json_only}/nlohmann
        SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${nlohmann_json_only})
    return()
endif()

find_package(PkgConfig REQUIRED)
find_package(XercesC 3.2 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
# TLS on Linux; the Windows DLL uses the system's SChannel instead and ships no OpenSSL.
find_package(OpenSSL 3 REQUIRED)
pkg_check_modules(ACE REQUIRED IMPORTED_TARGET ACE)
find_package(Threads REQUIRED)
# Header-only; the command-line host and the tests read the call log's lines with it. The
# library itself does not use it.
find_package(nlohmann_json 3 REQUIRED)
