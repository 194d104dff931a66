// SPDX-License-Identifier: Apache-2.0
// Which texts are converted between the user's charset and the library's code page:
//   arguments   --utf8: from UTF-8; in a UTF-8 locale likewise, unless --raw; else as typed
//   FILE        --utf8: from UTF-8; else as it is (documents are data)
//   failure     always into the user's charset: UTF-8 with --utf8, else standard error's
//   output      --utf8: into UTF-8; on a terminal into its charset; --raw, a pipe or a
//               file: the library's bytes
// A stream's charset is the locale's on POSIX, and on Windows the console's output code page
// (terminal_stream.h); the user's arguments are in the locale's charset, on Windows the ANSI
// code page.
#pragma once

#include <string>
#include <string_view>

#include "code_page.h"

namespace emrclient::cli {

class TerminalText {
  public:
    // Throws a usage error when both are given, and a CliError (conversion) when
    // SOAPCLIENT_ANSI_CODEPAGE names no code page, with or without utf8: the library would
    // otherwise work on in its default code page while the user meant another.
    TerminalText(bool utf8, bool raw);

    // `what` names the argument in a conversion error ("the xid", "option --server").
    std::string ArgumentToLibrary(const std::string& text, const std::string& what) const;
    std::string DocumentToLibrary(const std::string& text) const;
    // A failure text of the library, for standard error.
    std::string Message(std::string_view bytes) const;
    // A document or value of the library, for standard output.
    std::string Output(std::string_view bytes) const;

  private:
    std::string ToReader(std::string_view bytes, const std::string& charset) const;

    CodePage codePage_;
    bool utf8_;
    // The charsets the user reads on standard error and output: UTF-8 with --utf8, else the
    // stream's.
    std::string messageCharset_;
    std::string outputCharset_;
    bool convertArguments_;
    bool convertOutput_;
};

// After everything is written: when a character was shown as a substitute, one line on
// standard error says how to see it.
void ReportReplacedCharacters();

// A document's XML declaration naming `encoding` in place of the one it names (the library's
// serializer names UTF-16, whatever bytes follow); a document without a declaration, or whose
// declaration names no encoding, is returned as it is.
std::string WithDeclaredEncoding(std::string document, const std::string& encoding);

}  // namespace emrclient::cli
