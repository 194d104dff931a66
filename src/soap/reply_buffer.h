// SPDX-License-Identifier: Apache-2.0
// The memory a reply is received into: one block of an explicit kind, grown by one rule, read
// straight into, and handed on as the reply's bytes.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace emrclient {

class ReplyBytes;

// Reads land in room behind the received bytes, so no byte is copied from a read buffer into
// the reply, and no read buffer sits on a thread's stack. The room is never filled before a
// read writes it.
//
// Every reply starts in a first block from a pool kept across calls (settings::
// kFirstReplyBlockBytes). A reply whose length is known gets a heap block of that size at
// once (ReserveForReply). One of unknown length doubles its block as it comes (Room): on the heap,
// and from settings::kMappedReplyBytes on, where the platform can, in a mapping of its own
// that grows without moving a byte (platform/reply_mapping.h).
class ReplyBuffer {
  public:
    enum class Kind {
        // No block yet.
        None,
        // A block of the first-block pool, which goes back to it.
        First,
        // A block of the C runtime's heap.
        Heap,
        // A mapping of platform/reply_mapping.h.
        Mapped,
    };

    ReplyBuffer() = default;
    ~ReplyBuffer();
    ReplyBuffer(ReplyBuffer&& other) noexcept;
    ReplyBuffer& operator=(ReplyBuffer&& other) noexcept;

    // At least count bytes of room behind the received bytes, valid until the next call of a
    // member that changes the size. Growing at least doubles the block, so the cost stays
    // linear in the reply. Throws std::bad_alloc when the block cannot grow, the bytes then
    // unchanged.
    char* Room(std::size_t count);
    // The first count bytes of the room hold received bytes.
    void Commit(std::size_t count) { size_ += count; }
    std::string_view Received() const { return std::string_view(data_, size_); }
    // The received bytes from at on, for rewriting them in place.
    char* BytesFrom(std::size_t at) { return data_ + at; }
    // The first count bytes of the block are the received bytes: fewer than before, or bytes
    // rewritten in place into room already made.
    void SetSize(std::size_t count) { size_ = count; }
    void DropFront(std::size_t count);
    // The reply announces that it takes total bytes: room for them and one read more is made
    // at once, so the read that completes the reply finds room without growing. A claim past
    // settings::kMaxReservedReplyBytes is not taken on trust: room for that many is made, and
    // only once the reply has filled it does the block grow, then to the claim's size at once,
    // the bytes received having borne the claim out so far.
    void ReserveForReply(std::size_t total);
    // The received bytes; the buffer is empty after.
    ReplyBytes Release();

    Kind kind() const { return kind_; }
    std::size_t capacity() const { return capacity_; }

  private:
    enum class Growth { Known, Doubling };

    void Grow(std::size_t wanted, Growth growth);
    // Takes block as this buffer's block, the received bytes copied into it.
    void MoveTo(char* block, std::size_t capacity, Kind kind) noexcept;
    void GrowOnHeap(std::size_t wanted);
    void Free() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    Kind kind_ = Kind::None;
    // The room a reply that announced its length takes in all; 0 while none did.
    std::size_t claimed_ = 0;
};

// The bytes of one received reply, in the block they were received into.
class ReplyBytes {
  public:
    ReplyBytes() = default;
    // The received bytes of buffer; it is empty after.
    explicit ReplyBytes(ReplyBuffer&& buffer) : buffer_(std::move(buffer)) {}

    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    std::string_view view() const { return buffer_.Received(); }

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
    ReplyBuffer buffer_;
};

}  // namespace emrclient
