// The bytes of a reply as they arrive, read straight into the string that is handed on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace emrclient {

// Reads land in room behind the received bytes, so no byte is copied from a read buffer into
// the reply, and no read buffer sits on a thread's stack. The room is zero-filled once as it is
// made (std::string has no room without a value); a byte is made room for once however often
// it is offered, so that costs one pass over the reply, on pages the read would touch anyway.
class ReplyBuffer {
  public:
    // At least count bytes of room behind the received bytes, valid until the next call of a
    // member. Growing keeps to the string's doubling, so the copies stay linear in the reply.
    char* Room(std::size_t count);
    // The first count bytes of the room hold received bytes.
    void Commit(std::size_t count) { size_ += count; }
    std::string_view Received() const { return std::string_view(storage_.data(), size_); }
    void DropFront(std::size_t count);
    // Makes room for total bytes in all at once.
    void Reserve(std::size_t total);
    // The received bytes; the buffer is empty after.
    std::string Release();

  private:
    // storage_.size() is the room made so far; the bytes from size_ on are no reply bytes.
    std::string storage_;
    std::size_t size_ = 0;
};

}  // namespace emrclient
