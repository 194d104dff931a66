// SPDX-License-Identifier: Apache-2.0
// The receive side of the call log: a byte source that passes every read through unchanged and
// notes in the reply's trace how many bytes came and when the first one did.
#pragma once

#include <cstddef>

#include "soap/call_trace.h"
#include "soap/receive_loop.h"

namespace emrclient {

class TracedByteSource final : public ByteSource {
  public:
    TracedByteSource(ByteSource& source, ReplyTrace& trace) : source_(source), trace_(trace) {}

    std::ptrdiff_t Read(char* buffer, std::size_t capacity) override {
        const std::ptrdiff_t count = source_.Read(buffer, capacity);
        if (count > 0) {
            if (!trace_.firstByte) {
                trace_.firstByte = TraceClock::now();
            }
            trace_.received += static_cast<std::size_t>(count);
        }
        return count;
    }

  private:
    ByteSource& source_;
    ReplyTrace& trace_;
};

}  // namespace emrclient
