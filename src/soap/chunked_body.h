// SPDX-License-Identifier: Apache-2.0
// Decodes a message body in the chunked transfer coding as its bytes arrive.
#pragma once

#include <cstddef>
#include <string_view>

namespace emrclient {

// Whether a reply's header block (status line and header lines, without the blank line) frames
// its body with the chunked coding: chunked is the final coding of its Transfer-Encoding
// header. Header name and coding are compared without regard to case.
bool HeaderBlockDeclaresChunked(std::string_view headerBlock);

class ChunkedBodyDecoder {
  public:
    enum class Status {
        // The last chunk and its trailer have not arrived yet.
        NeedMore,
        // The last chunk and the trailer section have been read; bytes behind them are ignored.
        Complete,
        // The bytes are not a chunked body; the data decoded before stays.
        Malformed,
    };

    // Writes the chunk data among the given bytes over them from their start, in order;
    // written is their count. Keeps its place between calls, so a body may be split anywhere.
    Status DecodeInPlace(char* data, std::size_t size, std::size_t& written);

    Status status() const { return status_; }

  private:
    enum class State {
        Size,
        SizeRest,
        Data,
        DataCr,
        DataLf,
        TrailerLineStart,
        TrailerLine,
        TrailerLf
    };

    // One byte of framing (everything but chunk data).
    void Step(char byte);
    void EndSizeLine();

    State state_ = State::Size;
    Status status_ = Status::NeedMore;
    std::size_t chunkBytes_ = 0;
    bool sizeHasDigits_ = false;
};

}  // namespace emrclient
