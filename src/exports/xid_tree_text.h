// SPDX-License-Identifier: Apache-2.0
// GetXidData2's search over a DOM tree: for the texts the one-pass reader leaves to a tree.
#pragma once

#include <optional>

#include "platform/wide_string.h"

namespace emrclient {

// The text content of the first element in document order whose xid attribute equals value
// (empty when none does) in the tree XmlBufferDocument builds from the library's own UTF-16
// text, up to its first fatal error; nothing when that gives no document element.
std::optional<WideString> FindXidTextInTree(const WideString& text, const WideString& value);

}  // namespace emrclient
