// SPDX-License-Identifier: Apache-2.0
#include "exports/export_frame.h"

#include <cstring>

#include "text/conversions.h"

namespace emrclient {

void CopyResult(char* buffer, std::string_view text) noexcept {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

void ReportFailure(char* buffer, FailureReport report, const CCommException* failure) noexcept {
    if (report == FailureReport::Silent) {
        return;
    }
    if (failure != nullptr) {
        try {
            // The message goes out in the system's code page, like a result.
            CopyResult(buffer, WideToAnsi(failure->GetErrorMessageW()));
            return;
        } catch (...) {
            // Converting the message failed (no memory): fall back to the fixed text.
        }
    }
    CopyResult(buffer, messages::kUnknownErrorGbk);
}

}  // namespace emrclient
