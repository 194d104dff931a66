#include "soap/reply_buffer.h"

#include <algorithm>
#include <utility>

namespace emrclient {

char* ReplyBuffer::Room(std::size_t count) {
    if (storage_.size() - size_ < count) {
        if (storage_.capacity() - size_ < count) {
            // Only the received bytes are worth copying when the string moves.
            storage_.resize(size_);
            storage_.reserve(std::max(size_ + count, 2 * storage_.capacity()));
        }
        // Zero-fills only the bytes not made room for before: the room left behind a short
        // read is kept as it is.
        storage_.resize(size_ + count);
    }
    return storage_.data() + size_;
}

void ReplyBuffer::DropFront(std::size_t count) {
    storage_.erase(0, count);
    size_ -= count;
}

void ReplyBuffer::Reserve(std::size_t total) {
    if (storage_.capacity() < total) {
        storage_.resize(size_);
        storage_.reserve(total);
    }
}

std::string ReplyBuffer::Release() {
    storage_.resize(size_);
    size_ = 0;
    return std::move(storage_);
}

}  // namespace emrclient
