// SPDX-License-Identifier: Apache-2.0
// How much deeper the elements of a stretch of XML content can nest than where it starts,
// found by a light scan that builds nothing.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/code_page_pieces.h"

namespace emrclient {

// The most start tags of content that are open at once beyond those open where it begins
// (0 when it only closes elements or holds none). Exact for content that is well-formed, and
// never less than a parser counts on the well-formed stretch before its first fatal error:
// comments, CDATA sections and processing instructions are skipped whole, quotes are
// honoured inside tags, an empty-element tag opens nothing, and a start tag cut off by the end
// of the text counts as open. Content that an internal subset could change (entity references
// bringing in elements) is not covered: the caller keeps texts with a DTD away.
std::size_t MaxNestingRise(std::u16string_view content);

// MaxNestingRise of the units content decodes to, found in its bytes without decoding them:
// content is in a code page whose bytes carry markup as decoder->markup() tells, and begins
// where a character begins. Only a "]]>" whose "]" bytes may end double-byte characters
// (MarkupBytes::PunctuationExact) has a few bytes before it decoded by decoder, which must
// be at the start of a text.
std::size_t MaxNestingRiseOfBytes(std::string_view content, platform::PieceDecoder& decoder);

}  // namespace emrclient
