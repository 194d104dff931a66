#include "terminal_text.h"

namespace emrclient::cli {

TerminalText::TerminalText(bool utf8) {
    if (utf8) {
        codePage_ = CodePage::FromEnvironment();
    }
}

std::string TerminalText::ToLibrary(const std::string& text, const std::string& what) const {
    return codePage_ ? codePage_->FromUtf8(text, what) : text;
}

std::string TerminalText::FromLibrary(std::string_view bytes) const {
    return codePage_ ? codePage_->ToUtf8(bytes) : std::string(bytes);
}

}  // namespace emrclient::cli
