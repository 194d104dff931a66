// SPDX-License-Identifier: Apache-2.0
// Text laid out for a person in a terminal: columns that line up when Chinese and ASCII are
// mixed (a CJK character takes two columns), and bytes from outside made safe to show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace emrclient::cli {

// The columns UTF-8 text takes in a terminal: 2 for the East Asian wide and full-width
// characters, 0 for combining marks, 1 for the rest.
std::size_t DisplayWidth(std::string_view utf8);

// text followed by spaces up to width columns, and one space at least.
std::string PadTo(std::string_view utf8, std::size_t width);

// text with every control character as \xHH, so a status line or host name a server or the
// environment gives cannot move the cursor or ring the bell.
std::string Printable(std::string_view utf8);

// "0.3 ms", "12.5 ms", "1204 ms".
std::string FormatMilliseconds(double milliseconds);

// "30 s", "0.25 s", "2147483.647 s".
std::string FormatSeconds(long long milliseconds);

}  // namespace emrclient::cli
