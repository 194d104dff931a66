// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/wide_string.h"

namespace emrclient {

// Renames every element named exactly "root" in a serialized text to "sub_root": "<root"
// where the name ends there (white space, ">" or "/" follows) and every "</root>". Elements
// whose names only begin with root ("rootx") keep their names, so the text stays well-formed.
void RenameRootElements(WideString& text);

}  // namespace emrclient
