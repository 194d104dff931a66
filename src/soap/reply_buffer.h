// SPDX-License-Identifier: Apache-2.0
// The bytes of a reply as they arrive, read straight into the block that is handed on.
#pragma once

#include <cstddef>
#include <string_view>

#include "soap/reply_bytes.h"

namespace emrclient {

// Reads land in room behind the received bytes, so no byte is copied from a read buffer into
// the reply, and no read buffer sits on a thread's stack. The room is never filled before a read
// writes it, and a large block grows by moving its pages where the platform can
// (platform/reply_memory.h), so a reply of unknown length costs about what one of known length
// does.
class ReplyBuffer {
  public:
    // At least count bytes of room behind the received bytes, valid until the next call of a
    // member that changes the size. Growing at least doubles the block, so the cost stays
    // linear in the reply. Throws std::bad_alloc when the block cannot grow.
    char* Room(std::size_t count);
    // The first count bytes of the room hold received bytes.
    void Commit(std::size_t count) { size_ += count; }
    std::string_view Received() const { return std::string_view(block_.get(), size_); }
    // The received bytes from at on, for rewriting them in place.
    char* BytesFrom(std::size_t at) { return block_.get() + at; }
    // The first count bytes of the block are the received bytes: fewer than before, or bytes
    // rewritten in place into room already made.
    void SetSize(std::size_t count) { size_ = count; }
    void DropFront(std::size_t count);
    // Makes room for total bytes in all at once.
    void Reserve(std::size_t total);
    // The received bytes; the buffer is empty after.
    ReplyBytes Release();

  private:
    ReplyBlock block_;
    std::size_t size_ = 0;
};

}  // namespace emrclient
