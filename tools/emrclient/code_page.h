// SPDX-License-Identifier: Apache-2.0
// The library's ANSI code page, named the way the library names it, and conversions between
// it and UTF-8 for --utf8. Linux: ICU, as the library (code_page_icu.cpp); Windows: the
// system's ANSI code page and its conversions (code_page_windows.cpp).
#pragma once

#include <string>
#include <string_view>

namespace emrclient::cli {

class CodePage {
  public:
    // The library's setting SOAPCLIENT_ANSI_CODEPAGE: a Windows code page number (ICU's
    // "windows-N"; 65001 is UTF-8) or a charset name; unset, 936. Throws a CliError
    // (conversion) naming the value when it names no code page. Windows: GetACP().
    static CodePage FromEnvironment();

    explicit CodePage(const std::string& setting);

    // For messages: "code page 936", or the charset name.
    const std::string& displayName() const { return displayName_; }

    // Bytes of the library made readable: anything that does not decode is substituted.
    std::string ToUtf8(std::string_view bytes) const;
    // The user's text for the library; throws a CliError (conversion) naming `what` when it
    // is not UTF-8 or holds a character the code page lacks.
    std::string FromUtf8(std::string_view utf8, const std::string& what) const;

  private:
    std::string converterName_;
    std::string displayName_;
};

}  // namespace emrclient::cli
