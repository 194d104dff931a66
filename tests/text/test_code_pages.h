// SPDX-License-Identifier: Apache-2.0
// The code pages the conversion-rule tests use, named the way each platform names them.
#pragma once

#include "platform/code_page.h"

namespace emrclient::testing {

extern const platform::CodePage kUtf8;
extern const platform::CodePage kGbk;
// A code page the platform does not know.
extern const platform::CodePage kUnknownCodePage;

}  // namespace emrclient::testing
