// SPDX-License-Identifier: Apache-2.0
#include "soap/reply_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/reply_block_pool.h"
#include "platform/reply_mapping.h"
#include "platform/settings.h"

namespace emrclient {

ReplyBuffer::~ReplyBuffer() {
    Free();
}

ReplyBuffer::ReplyBuffer(ReplyBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      kind_(std::exchange(other.kind_, Kind::None)),
      claimed_(std::exchange(other.claimed_, 0)) {}

ReplyBuffer& ReplyBuffer::operator=(ReplyBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(kind_, other.kind_);
    std::swap(claimed_, other.claimed_);
    return *this;
}

// Doubling keeps the cost linear; a reply that announced its length grows no further than
// that, so a large one is not copied into a block of twice its size.
char* ReplyBuffer::Room(std::size_t count) {
    if (capacity_ - size_ < count) {
        const std::size_t doubled = claimed_ > capacity_ ? claimed_ : 2 * capacity_;
        Grow(std::max(size_ + count, doubled), Growth::Doubling);
    }
    return data_ + size_;
}

void ReplyBuffer::DropFront(std::size_t count) {
    std::memmove(data_, data_ + count, size_ - count);
    size_ -= count;
}

void ReplyBuffer::ReserveForReply(std::size_t total) {
    const bool trusted = total <= settings::kMaxReservedReplyBytes;
    const std::size_t room =
        std::min(total, settings::kMaxReservedReplyBytes) + settings::kReceiveChunkBytes;
    claimed_ = total + settings::kReceiveChunkBytes;
    if (capacity_ < room) {
        Grow(room, trusted ? Growth::Known : Growth::Doubling);
    }
}

ReplyBytes ReplyBuffer::Release() {
    return ReplyBytes(std::move(*this));
}

// A reply of known length is one heap block: made once at its size, a heap block of 16 MiB is
// received into in about 0.7 of the time a mapping takes. A block that doubles as the reply
// comes becomes a mapping, which grows without a copy whatever the C runtime's heap does.
void ReplyBuffer::Grow(std::size_t wanted, Growth growth) {
    if (kind_ == Kind::None && wanted <= settings::kFirstReplyBlockBytes) {
        MoveTo(platform::TakeFirstReplyBlock(), settings::kFirstReplyBlockBytes, Kind::First);
        return;
    }
    if (kind_ == Kind::Mapped) {
        data_ = platform::GrowReplyMapping(data_, capacity_, wanted);
        return;
    }
    if (growth == Growth::Doubling && platform::kMapsReplies &&
        wanted >= settings::kMappedReplyBytes) {
        std::size_t capacity = wanted;
        char* mapped = platform::MapReplyBlock(capacity);
        MoveTo(mapped, capacity, Kind::Mapped);
        return;
    }
    GrowOnHeap(wanted);
}

// realloc copies the whole block when it cannot grow it where it is, so a block that is mostly
// room (the first block, once the reply's length is known) has only its bytes copied.
void ReplyBuffer::GrowOnHeap(std::size_t wanted) {
    if (kind_ == Kind::Heap && size_ >= capacity_ / 2) {
        void* grown = std::realloc(data_, wanted);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<char*>(grown);
        capacity_ = wanted;
        return;
    }
    void* block = std::malloc(wanted);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    MoveTo(static_cast<char*>(block), wanted, Kind::Heap);
}

void ReplyBuffer::MoveTo(char* block, std::size_t capacity, Kind kind) noexcept {
    if (size_ != 0) {
        std::memcpy(block, data_, size_);
    }
    Free();
    data_ = block;
    capacity_ = capacity;
    kind_ = kind;
}

void ReplyBuffer::Free() noexcept {
    switch (kind_) {
        case Kind::None:
            break;
        case Kind::First:
            platform::GiveBackFirstReplyBlock(data_);
            break;
        case Kind::Heap:
            std::free(data_);
            break;
        case Kind::Mapped:
            platform::UnmapReplyBlock(data_, capacity_);
            break;
    }
    data_ = nullptr;
    capacity_ = 0;
    kind_ = Kind::None;
}

}  // namespace emrclient
