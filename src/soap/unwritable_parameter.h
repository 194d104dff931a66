// SPDX-License-Identifier: Apache-2.0
// A web-service call whose parameters XML 1.0 cannot carry: a value with a C0 control other than
// tab, line feed and carriage return, U+FFFE or U+FFFF, or a surrogate without its partner. No
// envelope can hold such a value, so the call fails before it connects instead of sending a
// truncated or malformed request. It is no CCommException: the exports report it with the text
// of a failure that has no message of its own.
#pragma once

#include <exception>
#include <string_view>

#include "soap/param_map.h"

namespace emrclient {

class UnwritableParameter final : public std::exception {
  public:
    // What the call log gives as the reason of the failure.
    static constexpr const char* kReason = "unwritable parameter";

    const char* what() const noexcept override { return kReason; }
};

// Whether XML 1.0 can carry every unit of text as character data.
bool IsXmlText(std::u16string_view text);

// Throws UnwritableParameter when a value of params is not IsXmlText.
void CheckWritable(const ParamMap& params);

}  // namespace emrclient
