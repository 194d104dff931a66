// SPDX-License-Identifier: Apache-2.0
// GetXidData2's search over plain documents by a scanner of its own, at little more than the
// cost of looking at each unit once: the answer ReadXidTextOnePass (exports/xid_text_reader.h)
// gives, without a parser.
//
// It takes only what Xerces-C reads without a word of complaint up to the point where the
// answer is settled: an optional XML declaration of version 1.0 at the very start (encoding, if
// named, one of UTF-8, UTF-16, GBK, GB2312 and GB18030; standalone yes or no), white space
// around one root element, ASCII names without a prefix, at most 16 attributes a tag,
// character data of XML 1.0's characters, the five predefined references and character
// references, and nesting within settings::kMaxElementDepth. It gives up ("not mine") on all
// else, and the one-pass reader, then the tree, read the text as before:
//   - a comment, a processing instruction, a CDATA section or a DOCTYPE anywhere it reads;
//   - a name with a character outside ASCII letters, digits, '_', '.' and '-' (so any prefix),
//     an xmlns attribute, more attributes than it compares one by one;
//   - any error: a repeated attribute, '<' in an attribute value, a reference to another
//     entity or to a character XML 1.0 forbids, "]]>" in character data, a character XML 1.0
//     forbids, an unpaired surrogate, a mismatched or missing end tag, text outside the root,
//     a text that ends before its root does;
//   - any other declaration (another version or encoding, a declaration not at the start),
//     a byte order mark, nesting past the depth limit.
// Giving up is never an answer about the document. Once the match is complete and nothing later
// can change the answer, it stops reading: what follows is not checked, as the tree built up to
// a later fatal error holds the whole match all the same. What could change it is later text
// nesting past the depth limit, which leaves no document; where MaxNestingRise of the rest says
// it could (the one-pass reader's rule), the scan reads on to the end, and the rest must be
// plain too.
#pragma once

#include <optional>
#include <string_view>

#include "platform/wide_string.h"
#include "text/ansi_text_pieces.h"

namespace emrclient {

// The text content of the first element in document order whose xid attribute (or the empty
// value, for an element without one) equals value, empty when none does; nothing when the
// scanner gave up.
std::optional<WideString> ReadPlainXidText(std::u16string_view text, const WideString& value);
// The same over an 8-bit text decoded only as far as the scan goes.
std::optional<WideString> ReadPlainXidText(AnsiTextInPieces& text, const WideString& value);

}  // namespace emrclient
