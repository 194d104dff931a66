// SPDX-License-Identifier: Apache-2.0
// While alive, a write into a buffer's inaccessible page ends the process with a report and
// an exit status instead of a bare segmentation fault: a result far larger than the buffer
// runs through the whole guard region into that page. POSIX: a SIGSEGV/SIGBUS handler
// (overrun_trap_posix.cpp); Windows: a vectored exception handler (overrun_trap_windows.cpp).
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

#include <string>

#include "exit_status.h"
#include "guarded_buffer.h"

namespace emrclient::cli {

class OverrunTrap {
  public:
    OverrunTrap(const GuardedBuffer& buffer, ExitStatus status, const std::string& report);
    ~OverrunTrap();
    OverrunTrap(const OverrunTrap&) = delete;
    OverrunTrap& operator=(const OverrunTrap&) = delete;

  private:
#ifdef _WIN32
    void* handler_ = nullptr;
#else
    struct sigaction previousSegv_ {};
    struct sigaction previousBus_ {};
#endif
};

}  // namespace emrclient::cli
