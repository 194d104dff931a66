// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace emrclient {

// Where pattern first occurs in subject at or after from, or npos; the same answer as
// std::string::find, found faster in record text (see find_text.cpp). An empty pattern is
// found at from.
std::string::size_type FindText(const std::string& subject, const std::string& pattern,
                                std::string::size_type from = 0);

}  // namespace emrclient
