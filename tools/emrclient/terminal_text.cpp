// SPDX-License-Identifier: Apache-2.0
#include "terminal_text.h"

#include "exit_status.h"
#include "io.h"
#include "locale_text.h"
#include "terminal_stream.h"

namespace emrclient::cli {

// The initializers run before the check in the body, so an exception from
// CodePage::FromEnvironment comes ahead of the usage error. The two convert flags are independent:
// in a UTF-8 locale with output to a pipe, arguments are converted while the document passes as
// bytes.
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
    // No hint about --raw on this path, since the constructor refuses --raw together with --utf8.
    if (utf8_) {
        return codePage_.FromUtf8(text, what);
    }
    // An unknown code page fails here, so the hint below is only given for the argument.
    codePage_.FromUtf8("", what);
    try {
        return codePage_.FromUtf8(text, what);
    } catch (const CliError& error) {
        // The status is carried over, so the hint changes the text of the failure but not the exit
        // status.
        throw CliError(error.status(),
                       std::string(error.what()) + "; --raw passes the argument as typed");
    }
}

std::string TerminalText::DocumentToLibrary(const std::string& text) const {
    return utf8_ ? codePage_.FromUtf8(text, "the document") : text;
}

std::string TerminalText::Message(std::string_view bytes) const {
    // Neither convert flag is consulted: failure texts are converted even with --raw or when
    // standard error is redirected.
    return ToReader(bytes, messageCharset_);
}

std::string TerminalText::Output(std::string_view bytes) const {
    if (!convertOutput_) {
        return std::string(bytes);
    }
    std::string text = ToReader(bytes, outputCharset_);
    // Bytes now in UTF-8 must say so, or an XML parser reads the saved file as UTF-16.
    return IsUtf8Charset(outputCharset_) ? WithDeclaredEncoding(std::move(text), "UTF-8") : text;
}

std::string TerminalText::ToReader(std::string_view bytes, const std::string& charset) const {
    // UTF-8 is the middle step between the library's code page and the reader's charset; a UTF-8
    // reader needs no second conversion.
    std::string utf8 = codePage_.ToUtf8(bytes);
    return IsUtf8Charset(charset) ? utf8 : Utf8ToCharset(utf8, charset);
}

void ReportReplacedCharacters() {
    // The answer covers conversions made so far, so a call before the last output could miss a
    // replacement.
    if (!CharactersWereReplaced()) {
        return;
    }
#ifdef _WIN32
    Report(
        "some characters cannot be shown in this console's code page and show as \"?\"; "
        "to see them, run chcp 65001 first or add --utf8");
#else
    Report("some characters cannot be shown in the charset of this locale (" + LocaleCharset() +
           ") and show as \"?\" or U+FFFD; to see them, run with LANG=C.UTF-8 or add --utf8");
#endif
}

// Checks the declaration piece by piece and returns the document untouched at the first thing that
// does not fit. <?xml version="1.0" encoding="UTF-16"?> with "UTF-8" becomes <?xml version="1.0"
// encoding="UTF-8"?>; the bytes after the declaration are not converted here.
std::string WithDeclaredEncoding(std::string document, const std::string& encoding) {
    // XML 1.0, 2.8 and 4.3.3: the declaration stands at the very start, and its encoding
    // pseudo-attribute is "encoding", optional white space, "=", optional white space, and a
    // quoted name.
    if (document.compare(0, 5, "<?xml") != 0) {
        return document;
    }
    const std::size_t end = document.find("?>");
    std::size_t at = document.find("encoding", 5);
    // An "encoding" found behind "?>" belongs to the document's content and must not be rewritten.
    if (end == std::string::npos || at == std::string::npos || at > end) {
        return document;
    }
    // Stops at end, so the scan cannot leave the declaration; callers test at >= end before they
    // look at a character.
    const auto skipSpace = [&](std::size_t i) {
        while (i < end && (document[i] == ' ' || document[i] == '\t' || document[i] == '\r' ||
                           document[i] == '\n')) {
            ++i;
        }
        return i;
    };
    // 8 is the length of "encoding".
    at = skipSpace(at + 8);
    if (at >= end || document[at] != '=') {
        return document;
    }
    at = skipSpace(at + 1);
    if (at >= end || (document[at] != '"' && document[at] != '\'')) {
        return document;
    }
    // The closing quote must be the same character as the opening one, so single and double quotes
    // both work.
    const std::size_t close = document.find(document[at], at + 1);
    if (close == std::string::npos || close > end) {
        return document;
    }
    // Replaces only the name between the quotes. The length may change, which leaves end and close
    // stale, so nothing may use them after this.
    document.replace(at + 1, close - at - 1, encoding);
    return document;
}

}  // namespace emrclient::cli
