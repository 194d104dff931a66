// SPDX-License-Identifier: Apache-2.0
// Text between a Windows code page and UTF-16, for the Windows build of the command-line host:
// the system's own conversions (MultiByteToWideChar, WideCharToMultiByte), which the DLL uses
// as well, so the two read the ANSI code page alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace emrclient::cli::windows {

// bytes in codePage as UTF-16. Strict: nothing when a byte sequence is no character of the
// code page. Lenient: such bytes become the code page's default character (U+FFFD for UTF-8).
std::optional<std::wstring> ToWide(std::string_view bytes, unsigned int codePage, bool strict);

// UTF-16 in codePage. Strict: nothing when a character is missing from the code page (no best
// fit: "é" never turns into "e" behind the user's back). Lenient: such a character becomes the
// code page's default character ("?" in the ANSI code pages).
std::optional<std::string> FromWide(std::wstring_view text, unsigned int codePage, bool strict);

// The charset name of a code page for locale_text.h: "UTF-8" for 65001, else "cp<N>";
// CodePageOfCharset reads it back (0 for a name of neither form).
std::string CharsetOfCodePage(unsigned int codePage);
unsigned int CodePageOfCharset(const std::string& charset);

// A system error's text (FormatMessage), without its line end, in the ANSI code page.
std::string SystemErrorText(unsigned long error);

}  // namespace emrclient::cli::windows
