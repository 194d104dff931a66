// SPDX-License-Identifier: Apache-2.0
// The day's chart the tree way: the day document parsed into a DOM tree, every element given
// an xid attribute equal to its tag name (an existing xid replaced where it stands, a new one
// after the element's other attributes), the tree serialized with the writer's XML
// declaration. What the one-pass writer (exports/marked_chart_writer.h) must match byte for
// byte, and where it sends the documents it cannot render exactly.
#pragma once

#include "platform/wide_string.h"
#include "text/utf16_sink.h"

namespace emrclient {

// The marked chart of dayRecord into out; false, with nothing written, when the parse gives no
// document (the text nests too deep, or its tree would pass the parse's memory bound). A
// document that is not well-formed gives the tree built up to its first fatal error. The
// marks and the writing stay under the parse's bound: past it Xerces-C's
// OutOfMemoryException. Throws when the writer gives no text. out is not finished.
bool WriteMarkedChartByTree(const WideString& dayRecord, Utf16Sink& out);

}  // namespace emrclient
