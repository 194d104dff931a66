#include "soap/receive_loop.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/settings.h"
#include "soap/chunked_body.h"
#include "soap/content_length_scan.h"
#include "soap/growing_text_search.h"

namespace emrclient {

namespace {

// The reply received so far and what is known about its end.
class ReplyReceiver {
  public:
    // Takes one read's bytes; true once the reply is complete.
    bool Take(const char* data, std::size_t size) {
        if (chunked_) {
            return chunked_->Feed(data, size, text_) != ChunkedBodyDecoder::Status::NeedMore;
        }
        text_.append(data, size);
        if (!headerBlockSeen_ && FindHeaderBlockEnd() &&
            HeaderBlockDeclaresChunked(HeaderBlock())) {
            return StartChunkedBody();
        }
        std::optional<std::size_t> expected = lengthScan_.Update(text_);
        if (!expected) {
            return false;
        }
        ReserveOnce(*expected);
        return text_.size() >= *expected;
    }

    std::string Release() { return std::move(text_); }

  private:
    // True once the blank line after the header block has arrived.
    bool FindHeaderBlockEnd() {
        std::size_t position = blankLine_.Find(text_);
        if (position == std::string::npos) {
            return false;
        }
        headerBlockSeen_ = true;
        bodyStart_ = position + kBlankLine.size();
        return true;
    }

    // Status line and header lines, each with its line end.
    std::string_view HeaderBlock() const { return std::string_view(text_.data(), bodyStart_ - 2); }

    // A chunked body is decoded from here on, also what of it has arrived already; when the
    // header block says chunked, that framing wins over any Content-Length. Gives true when the
    // bytes at hand completed the body.
    bool StartChunkedBody() {
        std::string framed = text_.substr(bodyStart_);
        text_.resize(bodyStart_);
        chunked_.emplace();
        return chunked_->Feed(framed.data(), framed.size(), text_) !=
               ChunkedBodyDecoder::Status::NeedMore;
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
    bool headerBlockSeen_ = false;
    std::size_t bodyStart_ = 0;
    std::optional<ChunkedBodyDecoder> chunked_;
};

}  // namespace

std::string ReceiveReply(ByteSource& source) {
    ReplyReceiver receiver;
    char buffer[settings::kReceiveChunkBytes];
    for (;;) {
        std::ptrdiff_t count = source.Read(buffer, sizeof buffer);
        // The peer closed or the read failed: the reply ends with what has arrived.
        if (count <= 0) {
            break;
        }
        if (receiver.Take(buffer, static_cast<std::size_t>(count))) {
            break;
        }
    }
    return receiver.Release();
}

}  // namespace emrclient
