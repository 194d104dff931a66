#include "soap/unwritable_parameter.h"

namespace emrclient {

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

// XML 1.0's Char: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and the
// characters past U+FFFF, which UTF-16 writes as a surrogate pair.
bool IsXmlText(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x20) {
            if (unit != u'\t' && unit != u'\n' && unit != u'\r') {
                return false;
            }
        } else if (IsHighSurrogate(unit)) {
            if (i + 1 == text.size() || !IsLowSurrogate(text[i + 1])) {
                return false;
            }
            ++i;
        } else if (IsLowSurrogate(unit) || unit == 0xFFFE || unit == 0xFFFF) {
            return false;
        }
    }
    return true;
}

void CheckWritable(const ParamMap& params) {
    for (const auto& [name, value] : params) {
        if (!IsXmlText(value)) {
            throw UnwritableParameter();
        }
    }
}

}  // namespace emrclient
