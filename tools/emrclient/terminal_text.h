// What --utf8 changes: texts from the user go to the library in its code page, texts from
// the library come back as UTF-8. Without --utf8 both pass as bytes, unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "code_page.h"

namespace emrclient::cli {

class TerminalText {
  public:
    // Throws a CliError (conversion) when SOAPCLIENT_ANSI_CODEPAGE names no code page, with
    // or without utf8.
    explicit TerminalText(bool utf8);

    // `what` names the text in a conversion error ("the xid", "option --server").
    std::string ToLibrary(const std::string& text, const std::string& what) const;
    std::string FromLibrary(std::string_view bytes) const;

  private:
    std::optional<CodePage> codePage_;
};

}  // namespace emrclient::cli
