// SPDX-License-Identifier: Apache-2.0
// GetXidData2's search read in one pass, without a tree: the text content of the first element
// in document order whose xid attribute equals a value.
#pragma once

#include "platform/wide_string.h"
#include "text/ansi_text_pieces.h"

namespace emrclient {

struct XidReading {
    enum class Outcome {
        // The text of the element, or empty when no element matches.
        Text,
        // The parse gives no document element: the text has none before its first fatal
        // error, it nests deeper than settings::kMaxElementDepth, or its parse would hold
        // more than its memory bound.
        NoDocument,
        // A text this reader leaves to the DOM: one with a DTD (whose entities, defaults and
        // memory only a tree shows as the tree shows them), or one the parser reports an
        // error or warning for that is not fatal.
        NeedsTree,
    };
    Outcome outcome;
    WideString text;
};

// Over the library's own UTF-16 text, parsed with the settings and bounds of
// XmlBufferDocument. The answer is the DOM's over the tree built up to the first fatal error
// (the concatenated text and CDATA of every descendant, comments and instructions left out),
// found without building one: the read stops once the first matching element is complete and
// nothing later in the text can change the answer.
XidReading ReadXidTextOnePass(const WideString& text, const WideString& value);
// The same over an 8-bit text decoded only as far as the read goes: the answer is the one over
// its whole decoded text. What follows a complete match is checked for the depth limit in the
// bytes themselves.
XidReading ReadXidTextOnePass(AnsiTextInPieces& text, const WideString& value);

}  // namespace emrclient
