// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>

namespace emrclient {

// The first length bytes of text with every occurrence of removed left out, in order: what
// ReplaceAll with a one-byte pattern and an empty replacement gives, in one pass.
std::string CopyWithout(const char* text, std::size_t length, char removed);

}  // namespace emrclient
