// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <vector>

#include "platform/wide_string.h"

namespace emrclient {

// A call's parameters, name to value; std::map over char16_t orders by UTF-16 code units,
// which is the order they go on the wire.
using ParamMap = std::map<WideString, WideString>;

// A method's return values in document order.
using ResultList = std::vector<WideString>;

}  // namespace emrclient
