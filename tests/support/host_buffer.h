// SPDX-License-Identifier: Apache-2.0
// A caller's output buffer, pre-filled with a marker so a test sees every byte an export
// writes and every byte it must not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace emrclient::testing {

class HostBuffer {
  public:
    static constexpr char kMarker = '\x5A';

    explicit HostBuffer(std::size_t size = 64 * 1024) : bytes_(size, kMarker) {}

    char* data() { return bytes_.data(); }

    // True when the buffer holds exactly text, one zero byte, and markers after it.
    bool Holds(std::string_view text) const {
        if (text.size() + 1 > bytes_.size() ||
            std::string_view(bytes_.data(), text.size()) != text || bytes_[text.size()] != '\0') {
            return false;
        }
        return Untouched(text.size() + 1);
    }

    // True when no byte from offset on was written.
    bool Untouched(std::size_t offset = 0) const {
        for (std::size_t i = offset; i < bytes_.size(); ++i) {
            if (bytes_[i] != kMarker) {
                return false;
            }
        }
        return true;
    }

    // The zero-terminated text at the start, for messages.
    std::string Text() const { return std::string(bytes_.data()); }

  private:
    std::vector<char> bytes_;
};

}  // namespace emrclient::testing
