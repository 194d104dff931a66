// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "overrun_trap.h"

namespace emrclient::cli {

namespace {

// Read by the exception handler, which runs on the faulting thread in the middle of the
// export: it touches nothing but this plain data and two system calls.
const char* gTrapBegin = nullptr;
const char* gTrapEnd = nullptr;
UINT gStatus = 0;
char gReport[512];
DWORD gReportLength = 0;

// A vectored handler sees the access violation before any handler of the DLL's frames. An
// access to the trap page ends the process at once, as _exit does: no exit handler or DLL
// detach runs over memory the export may have overwritten. Any other exception is not ours.
LONG CALLBACK OnFault(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        const auto* address = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        if (address >= gTrapBegin && address < gTrapEnd) {
            DWORD written = 0;
            WriteFile(GetStdHandle(STD_ERROR_HANDLE), gReport, gReportLength, &written, nullptr);
            TerminateProcess(GetCurrentProcess(), gStatus);
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

OverrunTrap::OverrunTrap(const GuardedBuffer& buffer, ExitStatus status,
                         const std::string& report) {
    gTrapBegin = buffer.trapBegin();
    gTrapEnd = buffer.trapBegin() + buffer.trapBytes();
    gStatus = static_cast<UINT>(status);
    gReportLength = static_cast<DWORD>(std::min(report.size(), sizeof gReport));
    std::memcpy(gReport, report.data(), gReportLength);
    // First in the chain, so that no other handler can take the fault for its own.
    handler_ = AddVectoredExceptionHandler(1, OnFault);
}

OverrunTrap::~OverrunTrap() {
    if (handler_ != nullptr) {
        RemoveVectoredExceptionHandler(handler_);
    }
}

}  // namespace emrclient::cli
