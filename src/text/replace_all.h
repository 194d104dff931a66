// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/wide_string.h"

namespace emrclient {

// Replaces every occurrence of pattern in subject, scanning left to right; the search resumes
// behind the inserted text, so inserted text is never searched again. An empty pattern leaves
// the subject unchanged. One pass, linear in the subject's length.
void ReplaceAll(std::string& subject, const std::string& pattern, const std::string& replacement);
void ReplaceAll(WideString& subject, const WideString& pattern, const WideString& replacement);

}  // namespace emrclient
