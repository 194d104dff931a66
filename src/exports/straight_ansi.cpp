// SPDX-License-Identifier: Apache-2.0
#include "exports/straight_ansi.h"

#include <cstddef>

#include "platform/code_page.h"
#include "text/conversions.h"

namespace emrclient {

namespace {

// The caller's buffer from its first byte on; its size is never told.
class BufferBytes final : public EncodedBytesOut {
  public:
    explicit BufferBytes(char* buffer) : buffer_(buffer) {}
    char* Room(std::size_t) override { return buffer_ + size_; }
    void Commit(std::size_t count) override { size_ += count; }
    std::size_t size() const { return size_; }

  private:
    char* buffer_;
    std::size_t size_ = 0;
};

}  // namespace

bool AnsiEncodesStraight() {
    return platform::EncodesPieceByPiece(platform::SystemAnsiCodePage());
}

void WriteAnsiStraight(char* buffer, const std::function<void(Utf16Sink&)>& write) {
    BufferBytes bytes(buffer);
    AnsiSink sink(bytes);
    write(sink);
    sink.Finish();
    buffer[bytes.size()] = '\0';
}

}  // namespace emrclient
