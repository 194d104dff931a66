// SPDX-License-Identifier: Apache-2.0
// A lock for the DLL's bookkeeping of what the runtimes take from the system: constant-
// initialised, so that it works from the first static initialiser on, before any constructor
// ran, and with no lock of the system, which would be one more import. Only for short, rare
// sections.
#pragma once

#include <windows.h>

#include <atomic>

namespace emrclient::platform {

// Holds `busy` for its lifetime.
class SpinLockHold {
  public:
    explicit SpinLockHold(std::atomic_flag& busy) : busy_(busy) {
        while (busy_.test_and_set(std::memory_order_acquire)) {
            YieldProcessor();
        }
    }
    ~SpinLockHold() { busy_.clear(std::memory_order_release); }
    SpinLockHold(const SpinLockHold&) = delete;
    SpinLockHold& operator=(const SpinLockHold&) = delete;

  private:
    std::atomic_flag& busy_;
};

}  // namespace emrclient::platform
