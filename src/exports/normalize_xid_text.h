// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/wide_string.h"

namespace emrclient {

// Cleans an extracted xid value in place: "/" alone becomes empty; escaped sub/superscript
// tags are dropped; fullwidth digits, hyphen-minus and colon become ASCII; the apostrophe
// becomes a right single quotation mark. The 8-bit form works on code page 936 bytes whatever
// the system's code page.
void NormalizeXidText(std::string& text);
void NormalizeXidText(WideString& text);

// Removes "<SUP>", "</SUP>", "<SUB>", "</SUB>", in this order.
void RemoveScriptTags(std::string& text);
void RemoveScriptTags(WideString& text);

}  // namespace emrclient
