// SPDX-License-Identifier: Apache-2.0
#include "soap/receive_loop.h"

#include <optional>
#include <string_view>

#include "platform/settings.h"
#include "soap/chunked_body.h"
#include "soap/comm_exception.h"
#include "soap/content_length.h"
#include "soap/growing_text_search.h"
#include "soap/interim_reply.h"
#include "soap/messages.h"
#include "soap/reply_buffer.h"

namespace emrclient {

namespace {

[[noreturn]] void ThrowCutReply() {
    throw CCommException(messages::kBadEnvelope);
}

// The reply received so far and what is known about its end.
class ReplyReceiver {
  public:
    ReplyReceiver(std::size_t maxReplyBytes, ReplyShape* shape)
        : maxReplyBytes_(maxReplyBytes), shape_(shape) {}

    // Where the next read is to put at most capacity bytes: behind the reply received so far
    // (in a chunked body, behind the body decoded so far).
    char* Room(std::size_t capacity) { return received_.Room(capacity); }

    // Takes the `count` bytes one read put into Room; whether they completed the reply.
    bool ReadCompletesReply(std::size_t count) {
        if (chunked_) {
            return DecodeFrom(received_.Received().size(), count);
        }
        received_.Commit(count);
        if (!finalHeaderBlockSeen_) {
            if (!FindFinalHeaderBlock()) {
                return false;
            }
            if (HeaderBlockDeclaresChunked(HeaderBlock())) {
                NoteShape(ReplyShape::Framing::Chunked);
                return StartChunkedBody();
            }
            // Noted before the length is read, so that a reply whose length is unusable still
            // shows its status code.
            NoteShape(ReplyShape::Framing::Closed);
            expected_ = ExpectedBytes();
            if (expected_) {
                NoteShape(ReplyShape::Framing::Length);
            }
        }
        return LengthReached();
    }

    // The peer closed or a read failed before the reply was complete.
    ReplyBytes Finish() {
        // A chunked body still waits for its last chunk, and a known length was not reached:
        // ReadCompletesReply would have ended the reading otherwise. Before the final header block
        // is complete the length has not been looked at; an unusable one fails now.
        if (chunked_ || expected_) {
            ThrowCutReply();
        }
        if (!finalHeaderBlockSeen_) {
            AnnouncedBodyBytes(received_.Received());
        }
        return received_.Release();
    }

    ReplyBytes Release() { return received_.Release(); }

  private:
    void NoteShape(ReplyShape::Framing framing) {
        if (shape_ == nullptr) {
            return;
        }
        shape_->framing = framing;
        shape_->statusCode = StatusCode(HeaderBlock());
    }

    // Drops every complete interim header block at the front; true once the final header
    // block's blank line has arrived.
    bool FindFinalHeaderBlock() {
        for (;;) {
            const std::size_t position = blankLine_.Find(received_.Received());
            if (position == std::string_view::npos) {
                return false;
            }
            bodyStart_ = position + kBlankLine.size();
            if (!HeaderBlockIsInterim(HeaderBlock())) {
                finalHeaderBlockSeen_ = true;
                return true;
            }
            received_.DropFront(bodyStart_);
            blankLine_ = GrowingTextSearch(kBlankLine);
        }
    }

    // Status line and header lines, each with its line end.
    std::string_view HeaderBlock() const { return received_.Received().substr(0, bodyStart_ - 2); }

    // A chunked body is decoded from here on, also what of it has arrived already; the header
    // block stays in front of the decoded body. Gives true when the bytes at hand completed
    // the body.
    bool StartChunkedBody() {
        chunked_.emplace();
        const std::size_t framed = received_.Received().size() - bodyStart_;
        received_.SetSize(bodyStart_);
        return DecodeFrom(bodyStart_, framed);
    }

    // Decodes the `count` framed bytes at `at`, the end of the body decoded so far, in place: the
    // chunk data moves up against what was decoded before. True once the body is complete.
    bool DecodeFrom(std::size_t at, std::size_t count) {
        std::size_t written = 0;
        const ChunkedBodyDecoder::Status status =
            chunked_->DecodeInPlace(received_.BytesFrom(at), count, written);
        received_.SetSize(at + written);
        return status != ChunkedBodyDecoder::Status::NeedMore;
    }

    // The reply's whole size, when the final header block announces its body's: the length
    // is looked for in that block alone once it is complete, so that a chunked one wins over a
    // Content-Length and bytes of the body never frame it, however the bytes arrive.
    std::optional<std::size_t> ExpectedBytes() const {
        const std::optional<std::size_t> body = AnnouncedBodyBytes(HeaderBlock());
        if (body && *body > kLargestReplyBytes - bodyStart_) {
            throw CCommException(messages::kBadContentLength);
        }
        return body ? std::optional<std::size_t>(bodyStart_ + *body) : std::nullopt;
    }

    // Bytes past the announced length are no part of the reply, whatever read brought them:
    // the text handed on is the same however the bytes were split.
    bool LengthReached() {
        if (!expected_) {
            return false;
        }
        ReserveOnce(*expected_);
        if (received_.Received().size() < *expected_) {
            return false;
        }
        received_.SetSize(*expected_);
        return true;
    }

    // Once the whole reply's size is known, room for it is made at once instead of growing
    // step by step; growing a large string costs fresh pages and copies at every step.
    void ReserveOnce(std::size_t expected) {
        if (!reserved_) {
            reserved_ = true;
            // A longer claim fails at the bound before its bytes are in.
            received_.ReserveForReply(expected > maxReplyBytes_ ? maxReplyBytes_ + 1 : expected);
        }
    }

    const std::size_t maxReplyBytes_;
    ReplyBuffer received_;
    bool reserved_ = false;
    // The whole reply's size, once the final header block announced its body's.
    std::optional<std::size_t> expected_;
    GrowingTextSearch blankLine_{kBlankLine};
    bool finalHeaderBlockSeen_ = false;
    std::size_t bodyStart_ = 0;
    // A chunked body's decoder, once the final header block declares one.
    std::optional<ChunkedBodyDecoder> chunked_;
    ReplyShape* shape_;
};

}  // namespace

namespace {

ReplyBytes ReceiveShapedReply(ByteSource& source, std::size_t maxReplyBytes, ReplyShape* shape) {
    ReplyReceiver receiver(maxReplyBytes, shape);
    std::size_t received = 0;
    for (;;) {
        // One byte past the bound is asked for: it tells a reply of exactly maxReplyBytes
        // bytes that ends there from a longer one.
        const std::size_t left = maxReplyBytes - received;
        const std::size_t capacity =
            left < settings::kReceiveChunkBytes ? left + 1 : settings::kReceiveChunkBytes;
        const std::ptrdiff_t count = source.Read(receiver.Room(capacity), capacity);
        if (count <= 0) {
            return receiver.Finish();
        }
        received += static_cast<std::size_t>(count);
        if (receiver.ReadCompletesReply(static_cast<std::size_t>(count))) {
            return receiver.Release();
        }
        if (received > maxReplyBytes) {
            ThrowCutReply();
        }
    }
}

}  // namespace

ReplyBytes ReceiveReply(ByteSource& source, std::size_t maxReplyBytes) {
    return ReceiveShapedReply(source, maxReplyBytes, nullptr);
}

ReplyBytes ReceiveReply(ByteSource& source, std::size_t maxReplyBytes, ReplyShape& shape) {
    return ReceiveShapedReply(source, maxReplyBytes, &shape);
}

}  // namespace emrclient
