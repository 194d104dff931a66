// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "platform/wide_string.h"

namespace emrclient {

// Reads the record type number the way a standard input stream reads a signed decimal
// integer: white space skipped, one optional sign, ASCII digits up to the first other
// character. No digit, or a number outside the signed 32-bit range, reads as 0.
std::int32_t ReadRecordType(const WideString& text);

}  // namespace emrclient
