// SPDX-License-Identifier: Apache-2.0
#include "text/test_code_pages.h"

namespace emrclient::testing {

// Defines the tests' code pages by charset name; the header's extern gives these constants
// external linkage.
const platform::CodePage kUtf8{"UTF-8"};
const platform::CodePage kGbk{"windows-936"};
const platform::CodePage kUnknownCodePage{"no-such-charset"};

}  // namespace emrclient::testing
