// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace emrclient {

// The library's UTF-16 text. Xerces-C's XMLCh is char16_t, so a WideString's data() can be
// handed to the DOM directly.
using WideString = std::u16string;

// The bytes of a text whose units each hold one byte: a path read as Latin-1 on Linux, where a
// path is bytes and need not be text of any code page (platform/environment_settings.h).
inline std::string UnitBytes(const WideString& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit);
    }
    return bytes;
}

}  // namespace emrclient
