// SPDX-License-Identifier: Apache-2.0
#include "support/gbk.h"

#include <unicode/ucnv.h>

#include <stdexcept>

namespace emrclient::testing {

std::string Gbk(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-936", &status);
    // Code page 936 takes at most two bytes per UTF-16 unit, and the extra one leaves room for
    // ICU's terminator: three units get 7 bytes.
    std::string result(text.size() * 2 + 1, '\0');
    int32_t length = ucnv_fromUChars(converter, result.data(), static_cast<int32_t>(result.size()),
                                     text.data(), static_cast<int32_t>(text.size()), &status);
    ucnv_close(converter);
    // ICU functions return at once on a failed status, so this one check covers both opening and
    // converting.
    if (U_FAILURE(status)) {
        throw std::runtime_error("no GBK form");
    }
    result.resize(static_cast<std::size_t>(length));
    return result;
}

}  // namespace emrclient::testing
