// SPDX-License-Identifier: Apache-2.0
#include "terminal_text.h"

#include "exit_status.h"
#include "locale_text.h"
#include "terminal_stream.h"

namespace emrclient::cli {

TerminalText::TerminalText(bool utf8, bool raw)
    : codePage_(CodePage::FromEnvironment()),
      utf8_(utf8),
      messageCharset_(utf8 ? "UTF-8" : StreamCharset(Stream::kError)),
      outputCharset_(utf8 ? "UTF-8" : StreamCharset(Stream::kOutput)),
      convertArguments_(utf8 || (!raw && IsUtf8Charset(LocaleCharset()))),
      convertOutput_(utf8 || (!raw && IsTerminal(Stream::kOutput))) {
    if (utf8 && raw) {
        throw UsageError("--utf8 and --raw exclude each other");
    }
}

std::string TerminalText::ArgumentToLibrary(const std::string& text,
                                            const std::string& what) const {
    if (!convertArguments_) {
        return text;
    }
    if (utf8_) {
        return codePage_.FromUtf8(text, what);
    }
    // An unknown code page fails here, so the hint below is only given for the argument.
    codePage_.FromUtf8("", what);
    try {
        return codePage_.FromUtf8(text, what);
    } catch (const CliError& error) {
        throw CliError(error.status(),
                       std::string(error.what()) + "; --raw passes the argument as typed");
    }
}

std::string TerminalText::DocumentToLibrary(const std::string& text) const {
    return utf8_ ? codePage_.FromUtf8(text, "the document") : text;
}

std::string TerminalText::Message(std::string_view bytes) const {
    return ToReader(bytes, messageCharset_);
}

std::string TerminalText::Output(std::string_view bytes) const {
    return convertOutput_ ? ToReader(bytes, outputCharset_) : std::string(bytes);
}

std::string TerminalText::ToReader(std::string_view bytes, const std::string& charset) const {
    std::string utf8 = codePage_.ToUtf8(bytes);
    return IsUtf8Charset(charset) ? utf8 : Utf8ToCharset(utf8, charset);
}

}  // namespace emrclient::cli
