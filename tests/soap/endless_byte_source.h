// SPDX-License-Identifier: Apache-2.0
// A ByteSource that never ends: a head, then a pattern repeated for as long as it is read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "soap/receive_loop.h"

namespace emrclient::testing {

class EndlessByteSource final : public ByteSource {
  public:
    EndlessByteSource(std::string head, std::string pattern)
        : head_(std::move(head)), pattern_(std::move(pattern)) {}

    std::ptrdiff_t Read(char* buffer, std::size_t capacity) override {
        std::size_t count = 0;
        while (count < capacity) {
            const std::string& from = position_ < head_.size() ? head_ : pattern_;
            std::size_t at =
                position_ < head_.size() ? position_ : (position_ - head_.size()) % pattern_.size();
            std::size_t take = std::min(capacity - count, from.size() - at);
            from.copy(buffer + count, take, at);
            count += take;
            position_ += take;
        }
        return static_cast<std::ptrdiff_t>(count);
    }

    // Bytes handed out so far.
    std::size_t consumed() const { return position_; }

  private:
    std::string head_;
    std::string pattern_;
    std::size_t position_ = 0;
};

}  // namespace emrclient::testing
