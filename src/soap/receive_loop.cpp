#include "soap/receive_loop.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/settings.h"
#include "soap/chunked_body.h"
#include "soap/comm_exception.h"
#include "soap/content_length_scan.h"
#include "soap/growing_text_search.h"
#include "soap/interim_reply.h"
#include "soap/messages.h"

namespace emrclient {

namespace {

[[noreturn]] void ThrowCutReply() {
    throw CCommException(messages::kBadEnvelope);
}

// The reply received so far and what is known about its end.
class ReplyReceiver {
  public:
    explicit ReplyReceiver(ReplyShape* shape) : shape_(shape) {}

    // Takes one read's bytes; true once the reply is complete.
    bool Take(const char* data, std::size_t size) {
        if (chunked_) {
            return chunked_->Feed(data, size, text_) != ChunkedBodyDecoder::Status::NeedMore;
        }
        text_.append(data, size);
        if (!finalHeaderBlockSeen_) {
            if (!FindFinalHeaderBlock()) {
                return false;
            }
            const bool chunked = HeaderBlockDeclaresChunked(HeaderBlock());
            NoteShape(chunked ? ReplyShape::Framing::Chunked : ReplyShape::Framing::Closed);
            if (chunked) {
                return StartChunkedBody();
            }
        }
        return LengthReached();
    }

    // The peer closed or a read failed before the reply was complete.
    std::string Finish() {
        // A chunked body still waits for its last chunk, and a known length was not reached:
        // Take would have ended the reading otherwise. Before the final header block is
        // complete the length has not been looked at; an unusable one fails now.
        if (chunked_ || lengthScan_.Update(text_)) {
            ThrowCutReply();
        }
        return std::move(text_);
    }

    std::string Release() { return std::move(text_); }

  private:
    void NoteShape(ReplyShape::Framing framing) {
        if (shape_ == nullptr) {
            return;
        }
        shape_->framing = framing;
        const std::string_view block = HeaderBlock();
        const std::size_t lineEnd = std::min(block.find("\r\n"), block.size());
        shape_->statusLineSize = std::min(lineEnd, sizeof shape_->statusLine);
        block.copy(shape_->statusLine, shape_->statusLineSize);
    }

    // Drops every complete interim header block at the front; true once the final header
    // block's blank line has arrived.
    bool FindFinalHeaderBlock() {
        for (;;) {
            const std::size_t position = blankLine_.Find(text_);
            if (position == std::string::npos) {
                return false;
            }
            bodyStart_ = position + kBlankLine.size();
            if (!HeaderBlockIsInterim(HeaderBlock())) {
                finalHeaderBlockSeen_ = true;
                return true;
            }
            text_.erase(0, bodyStart_);
            blankLine_ = GrowingTextSearch(kBlankLine);
        }
    }

    // Status line and header lines, each with its line end.
    std::string_view HeaderBlock() const { return std::string_view(text_.data(), bodyStart_ - 2); }

    // A chunked body is decoded from here on, also what of it has arrived already. Gives true
    // when the bytes at hand completed the body.
    bool StartChunkedBody() {
        std::string framed = text_.substr(bodyStart_);
        text_.resize(bodyStart_);
        chunked_.emplace();
        return chunked_->Feed(framed.data(), framed.size(), text_) !=
               ChunkedBodyDecoder::Status::NeedMore;
    }

    // The length is looked for only once the final header block is complete, so that a
    // chunked one wins over a Content-Length however the bytes arrive.
    bool LengthReached() {
        std::optional<std::size_t> expected = lengthScan_.Update(text_);
        if (!expected) {
            return false;
        }
        if (shape_ != nullptr) {
            shape_->framing = ReplyShape::Framing::Length;
        }
        ReserveOnce(*expected);
        return text_.size() >= *expected;
    }

    // Once the whole reply's size is known, room for it is made at once instead of growing
    // step by step; growing a large string costs fresh pages and copies at every step. A
    // server's claim beyond settings::kMaxReservedReplyBytes is not taken on trust.
    void ReserveOnce(std::size_t expected) {
        if (!reserved_) {
            reserved_ = true;
            text_.reserve(std::min(expected, settings::kMaxReservedReplyBytes));
        }
    }

    std::string text_;
    bool reserved_ = false;
    ContentLengthScan lengthScan_;
    GrowingTextSearch blankLine_{kBlankLine};
    bool finalHeaderBlockSeen_ = false;
    std::size_t bodyStart_ = 0;
    std::optional<ChunkedBodyDecoder> chunked_;
    ReplyShape* shape_;
};

}  // namespace

namespace {

std::string ReceiveShapedReply(ByteSource& source, std::size_t maxReplyBytes, ReplyShape* shape) {
    ReplyReceiver receiver(shape);
    char buffer[settings::kReceiveChunkBytes];
    std::size_t received = 0;
    for (;;) {
        // One byte past the bound is asked for: it tells a reply of exactly maxReplyBytes
        // bytes that ends there from a longer one.
        const std::size_t left = maxReplyBytes - received;
        const std::size_t capacity = left < sizeof buffer ? left + 1 : sizeof buffer;
        const std::ptrdiff_t count = source.Read(buffer, capacity);
        if (count <= 0) {
            return receiver.Finish();
        }
        received += static_cast<std::size_t>(count);
        if (receiver.Take(buffer, static_cast<std::size_t>(count))) {
            return receiver.Release();
        }
        if (received > maxReplyBytes) {
            ThrowCutReply();
        }
    }
}

}  // namespace

std::string ReceiveReply(ByteSource& source, std::size_t maxReplyBytes) {
    return ReceiveShapedReply(source, maxReplyBytes, nullptr);
}

std::string ReceiveReply(ByteSource& source, std::size_t maxReplyBytes, ReplyShape& shape) {
    return ReceiveShapedReply(source, maxReplyBytes, &shape);
}

std::string ReceiveReply(ByteSource& source) {
    return ReceiveReply(source, settings::kMaxReplyBytes);
}

}  // namespace emrclient
