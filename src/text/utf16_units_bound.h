// SPDX-License-Identifier: Apache-2.0
// How many UTF-16 units the character data of a UTF-8 XML text can take at most, counted in one
// pass without decoding it: for room made once, before a large text is decoded into it.
#pragma once

#include <cstddef>
#include <string_view>

namespace emrclient {

// A unit for every character, two for one past U+FFFF, and a reference, which takes at least
// four bytes for one unit and eight for two, three fewer than its bytes. For well-formed XML
// without CDATA sections (whose '&' is no reference) the text's decoded units, markup left out
// and references replaced, are never more; with them the count may fall short.
std::size_t Utf16UnitsBound(std::string_view utf8);

}  // namespace emrclient
