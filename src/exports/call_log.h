// SPDX-License-Identifier: Apache-2.0
// The call log (settings::kCallLogVariable): one JSON line for each export call, telling
// everything about the call and nothing of its contents. A line names the export, the record
// type or template number, the lengths of the patient id and residence number (never their
// values), every web-service call with its connection attempts, sizes, framing, status code
// and times (soap/call_trace.h), and the result: the code and the result's length, or which
// of the library's messages ended the call. Nothing a server wrote reaches a line: of a fault
// or an error header only the message's fixed part and the length of the server's text, of
// the status line only its code. GetXidData and GetXidData2 give the code, the document's length
// and the time, never the xid or the value.
//
// With the variable unset, an export reads it once and does nothing more. A log that cannot be
// opened or written changes nothing of what the export returns or writes: every failure of
// the log is swallowed.
//
// A fetch export's work takes the call's trace and hands it down to every web-service call
// it makes; the trace is null when the log is off:
//
//   return RunLoggedExport(ExportCall::Fetch("InitParser", type, nullptr, nullptr, no),
//                          buffer, FailureReport::Silent,
//                          [&](CallTrace* trace) { return Fetch(..., trace); });
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "exports/export_frame.h"
#include "platform/wide_string.h"
#include "soap/call_trace.h"
#include "soap/comm_exception.h"
#include "soap/unwritable_parameter.h"

namespace emrclient {

// What a line says of an export call's arguments. Holds the caller's pointers for the length
// of the call and reads them only when a line is written.
struct ExportCall {
    const char* exportName = nullptr;
    bool fetch = true;
    const char* recordType = nullptr;
    const char* templateNo = nullptr;
    const char* patientId = nullptr;
    const char* residenceNo = nullptr;
    const char* xml = nullptr;

    static ExportCall Fetch(const char* exportName, const char* recordType, const char* templateNo,
                            const char* patientId, const char* residenceNo) noexcept {
        return {exportName, true, recordType, templateNo, patientId, residenceNo, nullptr};
    }
    static ExportCall Xid(const char* exportName, const char* xml) noexcept {
        return {exportName, false, nullptr, nullptr, nullptr, nullptr, xml};
    }
};

// The log's file when the log is on; nothing when it is off or the setting cannot be read.
std::optional<WideString> CallLogPath() noexcept;

// One export call's line in the making.
class CallLogEntry {
  public:
    CallLogEntry(const ExportCall& call, WideString path) noexcept;

    CallTrace& trace() noexcept { return trace_; }
    // Which of the library's messages ended the call: its key and fixed part, and how long the
    // server's text in it was. Never the server's text itself.
    void NoteFailure(const CCommException& failure) noexcept;
    // A failure with no message of its own; reason is what the log gives as its reason.
    void NoteUnknownFailure(const char* reason) noexcept;
    // Makes the line and appends it to the log; what fails is dropped.
    void Write(std::int32_t code, const char* buffer) noexcept;

    // The line, without its line end.
    std::string Line(std::int32_t code, const char* buffer) const;

  private:
    ExportCall call_;
    WideString path_;
    std::chrono::system_clock::time_point startTime_;
    TraceClock::time_point start_;
    TraceClock::time_point end_;
    CallTrace trace_;
    struct Failure {
        WideString fixedPart;
        const char* reason = nullptr;
        std::optional<std::size_t> serverTextUnits;
    };
    std::optional<Failure> failure_;
};

// Runs work with the trace, or with nothing when work takes none: an xid export makes no
// web-service call.
template <typename Work>
std::int32_t RunTraced(Work& work, CallTrace* trace) {
    if constexpr (std::is_invocable_v<Work&, CallTrace*>) {
        return work(trace);
    } else {
        return work();
    }
}

// RunExport, with a log line written after the work when the call log is on.
template <typename Work>
std::int32_t RunLoggedExport(const ExportCall& call, char* buffer, FailureReport report,
                             Work&& work) noexcept {
    std::optional<WideString> path = CallLogPath();
    if (!path) {
        return RunExport(buffer, report, [&] { return RunTraced(work, nullptr); });
    }
    CallLogEntry entry(call, std::move(*path));
    const std::int32_t code = RunExport(buffer, report, [&]() -> std::int32_t {
        try {
            return RunTraced(work, &entry.trace());
        } catch (const CCommException& failure) {
            entry.NoteFailure(failure);
            throw;
        } catch (const UnwritableParameter&) {
            entry.NoteUnknownFailure(UnwritableParameter::kReason);
            throw;
        } catch (...) {
            entry.NoteUnknownFailure("unknown");
            throw;
        }
    });
    entry.Write(code, buffer);
    return code;
}

}  // namespace emrclient
