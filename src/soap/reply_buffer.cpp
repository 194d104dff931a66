// SPDX-License-Identifier: Apache-2.0
#include "soap/reply_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace emrclient {

char* ReplyBuffer::Room(std::size_t count) {
    if (block_.capacity() - size_ < count) {
        block_.Grow(size_, std::max(size_ + count, 2 * block_.capacity()));
    }
    return block_.get() + size_;
}

void ReplyBuffer::DropFront(std::size_t count) {
    std::memmove(block_.get(), block_.get() + count, size_ - count);
    size_ -= count;
}

void ReplyBuffer::Reserve(std::size_t total) {
    if (block_.capacity() < total) {
        block_.Grow(size_, total);
    }
}

ReplyBytes ReplyBuffer::Release() {
    return ReplyBytes(std::exchange(block_, ReplyBlock()), std::exchange(size_, 0));
}

}  // namespace emrclient
