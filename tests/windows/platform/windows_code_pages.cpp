// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include "text/test_code_pages.h"

namespace emrclient::testing {

const platform::CodePage kUtf8{CP_UTF8};
const platform::CodePage kGbk{936};
// Windows assigns this number to no code page, so its conversion functions reject it.
const platform::CodePage kUnknownCodePage{12345};

}  // namespace emrclient::testing
