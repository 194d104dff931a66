// SPDX-License-Identifier: Apache-2.0
// The body length a reply's final header block announces.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

namespace emrclient {

// The largest reply a std::string can hold: a length that would make a longer one is unusable.
inline constexpr std::size_t kLargestReplyBytes =
    static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

// The byte count of the body that headerBlock (the status line and header lines, each with its
// line end) announces with "Content-Length: ". Only this exact spelling counts, both capitals
// and one blank after the colon, although HTTP compares header names without regard to case:
// the record services write exactly this, and a reply framed by another spelling is read until
// the server closes, as it always has been. Nothing when no such header ends with its line end
// in headerBlock (one at position 0 is no header line: a reply begins with its status line).
//
// The number: leading white space skipped, decimal digits up to the first other character.
// Throws CCommException messages::kBadContentLength when it reads as 0 or as no number, when
// it is too large to be held, or when two such headers announce different numbers (RFC 9112
// 6.3: a recipient cannot tell which frames the message); equal ones count once.
std::optional<std::size_t> AnnouncedBodyBytes(std::string_view headerBlock);

}  // namespace emrclient
