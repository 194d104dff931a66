// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace emrclient::testing {

// The code page 936 bytes of a text, for expected buffer contents.
std::string Gbk(const std::u16string& text);

}  // namespace emrclient::testing
