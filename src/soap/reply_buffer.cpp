#include "soap/reply_buffer.h"

#include <algorithm>
#include <utility>

#include "platform/settings.h"

namespace emrclient {

void GrowForReply(std::string& text, std::size_t total) {
    if (text.capacity() >= total) {
        return;
    }
    std::size_t grown = std::max(total, 2 * text.capacity());
    if (grown > settings::kReplyDoublingBytes) {
        grown = std::max(grown, settings::kMaxReservedReplyBytes);
    }
    text.reserve(grown);
}

char* ReplyBuffer::Room(std::size_t count) {
    if (storage_.size() - size_ < count) {
        // Only the received bytes are worth copying when the string moves.
        storage_.resize(size_);
        GrowForReply(storage_, size_ + count);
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
