#include "terminal_text.h"

#include <utility>

namespace emrclient::cli {

// The setting is checked with or without --utf8: the library would otherwise work on in its
// default code page while the user meant another.
TerminalText::TerminalText(bool utf8) {
    CodePage codePage = CodePage::FromEnvironment();
    if (utf8) {
        codePage_ = std::move(codePage);
    }
}

std::string TerminalText::ToLibrary(const std::string& text, const std::string& what) const {
    return codePage_ ? codePage_->FromUtf8(text, what) : text;
}

std::string TerminalText::FromLibrary(std::string_view bytes) const {
    return codePage_ ? codePage_->ToUtf8(bytes) : std::string(bytes);
}

}  // namespace emrclient::cli
