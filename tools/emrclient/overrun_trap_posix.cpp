// SPDX-License-Identifier: Apache-2.0
#include "overrun_trap.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace emrclient::cli {

namespace {

// Read by the signal handler; a handler may touch nothing but such plain data.
const char* gTrapBegin = nullptr;
const char* gTrapEnd = nullptr;
int gStatus = 0;
char gReport[512];
std::size_t gReportLength = 0;
struct sigaction gPreviousSegv {};
struct sigaction gPreviousBus {};

void OnFault(int signal, siginfo_t* info, void*) {
    const char* address = static_cast<const char*>(info->si_addr);
    if (address >= gTrapBegin && address < gTrapEnd) {
        ssize_t ignored = write(STDERR_FILENO, gReport, gReportLength);
        (void)ignored;
        _exit(gStatus);
    }
    // Any other fault is not ours: put the previous action back, and the faulting
    // instruction, run again, meets it.
    sigaction(signal, signal == SIGSEGV ? &gPreviousSegv : &gPreviousBus, nullptr);
}

}  // namespace

OverrunTrap::OverrunTrap(const GuardedBuffer& buffer, ExitStatus status,
                         const std::string& report) {
    gTrapBegin = buffer.trapBegin();
    gTrapEnd = buffer.trapBegin() + buffer.trapBytes();
    gStatus = status;
    gReportLength = std::min(report.size(), sizeof gReport);
    std::memcpy(gReport, report.data(), gReportLength);

    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousSegv_);
    sigaction(SIGBUS, &action, &previousBus_);
    gPreviousSegv = previousSegv_;
    gPreviousBus = previousBus_;
}

OverrunTrap::~OverrunTrap() {
    sigaction(SIGSEGV, &previousSegv_, nullptr);
    sigaction(SIGBUS, &previousBus_, nullptr);
}

}  // namespace emrclient::cli
