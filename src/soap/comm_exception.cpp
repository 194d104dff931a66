// SPDX-License-Identifier: Apache-2.0
#include "soap/comm_exception.h"

#include "text/conversions.h"

namespace emrclient {

// Converts at every call, for the code page the thread has then; a failed conversion leaves the
// text in narrowed_ untouched.
const char* CCommException::GetErrorMessageA() const {
    std::optional<std::string> narrowed =
        WideToThreadAnsi(message_.c_str(), GetThreadAnsiCodePage());
    if (!narrowed) {
        return nullptr;
    }
    narrowed_ = std::move(*narrowed);
    return narrowed_.c_str();
}

}  // namespace emrclient
