// SPDX-License-Identifier: Apache-2.0
// An output buffer for an export that is never told its size: the usable bytes, then a guard
// region filled with a marker, then an inaccessible page. After the call a changed guard byte
// shows that the export wrote past the bytes it was given.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace emrclient::cli {

class GuardedBuffer {
  public:
    enum class Fill {
        kGuardOnly,  // usable bytes start zeroed (large fetch buffers stay uncommitted)
        kWhole,      // usable bytes hold the marker too, so Untouched() can tell
    };

    static constexpr unsigned char kMarker = 0xA5;
    static constexpr std::size_t kMinGuardBytes = 4096;

    // Throws a CliError (input/output) when the memory cannot be had.
    GuardedBuffer(std::size_t capacity, Fill fill);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    char* data() { return base_; }
    std::size_t capacity() const { return capacity_; }

    bool GuardIntact() const;
    // Only for Fill::kWhole: no usable byte was written.
    bool Untouched() const;
    // The text before the first zero byte, when that zero lies within the usable bytes.
    std::optional<std::string_view> Text() const;

    const char* trapBegin() const { return base_ + accessibleBytes_; }
    std::size_t trapBytes() const { return mappedBytes_ - accessibleBytes_; }

  private:
    char* base_ = nullptr;
    std::size_t capacity_;
    std::size_t accessibleBytes_ = 0;
    std::size_t mappedBytes_ = 0;
    Fill fill_;
};

}  // namespace emrclient::cli
