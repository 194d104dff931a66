// SPDX-License-Identifier: Apache-2.0
// The name Xerces-C knows the library's own UTF-16 strings by.
#pragma once

#include <xercesc/util/XMLUni.hpp>

namespace emrclient {

// The library's own UTF-16 strings are in the machine's byte order, without a byte-order mark.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline const XMLCh* const kNativeUtf16 = xercesc::XMLUni::fgUTF16LEncodingString;
#else
inline const XMLCh* const kNativeUtf16 = xercesc::XMLUni::fgUTF16BEncodingString;
#endif

}  // namespace emrclient
