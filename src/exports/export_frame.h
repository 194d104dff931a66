// SPDX-License-Identifier: Apache-2.0
// What the five exports share: the copy into the caller's buffer and the boundary handler
// that turns every exception into a return code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/first_call_start.h"
#include "soap/comm_exception.h"
#include "soap/messages.h"

namespace emrclient {

// Writes the text and one zero byte: exactly size + 1 bytes, nothing before or after is read
// or written.
void CopyResult(char* buffer, std::string_view text) noexcept;

// Which failures leave text in the buffer.
enum class FailureReport {
    // The buffer stays as the caller left it.
    Silent,
    // The exception's message, or messages::kUnknownErrorGbk for anything but a CCommException.
    MessageInBuffer,
};

void ReportFailure(char* buffer, FailureReport report, const CCommException* failure) noexcept;

// Runs an export's work, after the library's start where that waits for the first call; no
// exception leaves it. A failure gives 0.
template <typename Work>
std::int32_t RunExport(char* buffer, FailureReport report, Work&& work) noexcept {
    platform::EnsureLibraryStarted();
    try {
        return work();
    } catch (const CCommException& failure) {
        ReportFailure(buffer, report, &failure);
    } catch (...) {
        ReportFailure(buffer, report, nullptr);
    }
    return 0;
}

}  // namespace emrclient
