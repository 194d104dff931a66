# SPDX-License-Identifier: Apache-2.0
# Included into the cross-build of Xerces-C for the Windows DLL (scripts/setup-windows, as
# CMAKE_PROJECT_INCLUDE): the files where a parse spends its time, the scanner and the reader,
# compiled with -O2 on top of the build's -Os (the later -O wins). Measured under Wine on a
# 16 MiB record document that Xerces-C reads: GetXidData2 takes 14% less time for 40 KB more
# DLL; the DOM builder's files as well would take 17% less for 135 KB, too close to the DLL's
# 4 MiB bound.
set(emrclient_xerces_hot_files
    internal/IGXMLScanner.cpp
    internal/IGXMLScanner2.cpp
    internal/ReaderMgr.cpp
    internal/XMLReader.cpp)

# Run once the whole tree is read, when the library's sources are known in src/.
function(emrclient_xerces_hot_files_o2)
    set(files)
    foreach(file ${emrclient_xerces_hot_files})
        list(APPEND files ${CMAKE_SOURCE_DIR}/src/xercesc/${file})
    endforeach()
    set_source_files_properties(${files} DIRECTORY ${CMAKE_SOURCE_DIR}/src PROPERTIES
        COMPILE_OPTIONS -O2)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL emrclient_xerces_hot_files_o2)
