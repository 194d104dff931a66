#include "platform/linux/code_page_names.h"

#include <algorithm>
#include <cctype>

namespace emrclient::platform {

namespace {

bool IsNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

}  // namespace

std::string ConverterNameFor(const std::string& setting) {
    if (!IsNumber(setting)) {
        return setting;
    }
    // Windows code page numbers: 65001 is UTF-8; the others are ICU's copies of the Windows
    // tables ("windows-936" is the table with which "错误" is B4 ED CE F3).
    if (setting == "65001") {
        return "UTF-8";
    }
    return "windows-" + setting;
}

}  // namespace emrclient::platform
