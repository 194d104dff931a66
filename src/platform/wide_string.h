// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace emrclient {

// The library's UTF-16 text. Xerces-C's XMLCh is char16_t, so a WideString's data() can be
// handed to the DOM directly.
using WideString = std::u16string;

}  // namespace emrclient
