// SPDX-License-Identifier: Apache-2.0
// The bytes of one received reply, in the block they were received into.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/reply_memory.h"

namespace emrclient {

// Owns a block of platform/reply_memory.h.
class ReplyBlock {
  public:
    ReplyBlock() = default;
    // A default-made or moved-from block gets here as null with capacity 0, so FreeReplyBlock is
    // handed that pair too.
    ~ReplyBlock() { platform::FreeReplyBlock(block_, capacity_); }
    // Emptying other leaves one owner, so the block is freed once.
    ReplyBlock(ReplyBlock&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    // The block held before is not freed here: it passes to other and lives until other lets go of
    // it.
    ReplyBlock& operator=(ReplyBlock&& other) noexcept {
        std::swap(block_, other.block_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }

    char* get() const { return block_; }
    std::size_t capacity() const { return capacity_; }
    // Room for at least wanted bytes, the first keep kept (GrowReplyBlock).
    void Grow(std::size_t keep, std::size_t wanted) {
        // Pointers taken from get() earlier must be fetched again, since block_ becomes whatever
        // GrowReplyBlock returns.
        block_ = platform::GrowReplyBlock(block_, capacity_, keep, wanted);
    }

  private:
    char* block_ = nullptr;
    std::size_t capacity_ = 0;
};

// Move-only, because ReplyBlock's declared moves rule out copying.
class ReplyBytes {
  public:
    ReplyBytes() = default;

    const char* data() const { return block_.get(); }
    std::size_t size() const { return size_; }
    // Valid only while this object keeps its block; default-made bytes give an empty view.
    std::string_view view() const { return std::string_view(block_.get(), size_); }

    friend bool operator==(const ReplyBytes& bytes, std::string_view text) {
        return bytes.view() == text;
    }
    friend bool operator==(std::string_view text, const ReplyBytes& bytes) {
        return bytes.view() == text;
    }
    friend bool operator==(const ReplyBytes& a, const ReplyBytes& b) {
        return a.view() == b.view();
    }

  private:
    friend class ReplyBuffer;
    // The caller must keep size within the block's capacity, as nothing here checks it.
    ReplyBytes(ReplyBlock block, std::size_t size) : block_(std::move(block)), size_(size) {}

    ReplyBlock block_;
    std::size_t size_ = 0;
};

}  // namespace emrclient
