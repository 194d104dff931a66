// SPDX-License-Identifier: Apache-2.0
// The charset the user reads: the one of the user's locale, and UTF-8 text written in it.
#pragma once

#include <string>
#include <string_view>

namespace emrclient::cli {

// The charset that LC_ALL, LC_CTYPE or LANG names, as nl_langinfo gives it ("UTF-8";
// "ANSI_X3.4-1968" for the C locale and for a locale that is not installed). The process's
// own locale stays "C", as the library has always seen it.
std::string LocaleCharset();

bool IsUtf8Charset(const std::string& charset);

// UTF-8 text written in `charset`. A character the charset lacks, and a byte that is no
// UTF-8, becomes U+FFFD in that charset, or "?" where the charset has no U+FFFD (ASCII,
// GBK, the ISO 8859 sets). A charset ICU does not know is taken as ASCII, so no byte of the
// text ever reaches the terminal unconverted.
// Every substitute written is remembered for CharactersWereReplaced.
std::string Utf8ToCharset(std::string_view utf8, const std::string& charset);

// Whether Utf8ToCharset has written a substitute for a character in this process.
bool CharactersWereReplaced();

}  // namespace emrclient::cli
