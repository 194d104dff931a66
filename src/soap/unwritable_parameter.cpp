// SPDX-License-Identifier: Apache-2.0
#include "soap/unwritable_parameter.h"

#include "text/unicode.h"

namespace emrclient {

// Every character XML 1.0's Char, the ones past U+FFFF as a whole surrogate pair.
bool IsXmlText(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unicode::IsHighSurrogate(unit)) {
            if (i + 1 == text.size() || !unicode::IsLowSurrogate(text[i + 1])) {
                return false;
            }
            ++i;
        } else if (!unicode::IsXmlChar(unit)) {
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
