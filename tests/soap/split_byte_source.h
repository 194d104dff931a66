// SPDX-License-Identifier: Apache-2.0
// A ByteSource over bytes in memory, delivered in pieces of chosen sizes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "soap/receive_loop.h"

namespace emrclient::testing {

class SplitByteSource final : public ByteSource {
  public:
    // Each piece is what one read can give at most (a read never crosses into the next
    // piece). Bytes beyond the pieces form one last piece. After the last byte every read
    // gives endResult: 0 for a closed connection, -1 for a failed read.
    SplitByteSource(std::string bytes, std::vector<std::size_t> pieces,
                    std::ptrdiff_t endResult = 0)
        : bytes_(std::move(bytes)), pieces_(std::move(pieces)), endResult_(endResult) {}

    // Pieces ending at the given cut offsets.
    static SplitByteSource AtCuts(std::string bytes, const std::vector<std::size_t>& cuts,
                                  std::ptrdiff_t endResult = 0) {
        std::vector<std::size_t> pieces;
        std::size_t start = 0;
        for (std::size_t cut : cuts) {
            pieces.push_back(cut - start);
            start = cut;
        }
        return SplitByteSource(std::move(bytes), std::move(pieces), endResult);
    }

    std::ptrdiff_t Read(char* buffer, std::size_t capacity) override {
        ++reads_;
        smallestCapacity_ = std::min(smallestCapacity_, capacity);
        if (position_ >= bytes_.size()) {
            ++readsAtEnd_;
            return endResult_;
        }
        std::size_t left = bytes_.size() - position_;
        while (piece_ < pieces_.size() && pieceLeft() == 0) {
            pieceUsed_ = 0;
            ++piece_;
        }
        if (piece_ < pieces_.size()) {
            left = std::min(left, pieceLeft());
        }
        std::size_t count = std::min(left, capacity);
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        pieceUsed_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }

    // Bytes handed out so far.
    std::size_t consumed() const { return position_; }
    std::size_t reads() const { return reads_; }
    // Reads that found no byte left (the reader waited for more than there was).
    std::size_t readsAtEnd() const { return readsAtEnd_; }
    // The least room a read was offered.
    std::size_t smallestCapacity() const { return smallestCapacity_; }

  private:
    std::size_t pieceLeft() const { return pieces_[piece_] - pieceUsed_; }

    std::string bytes_;
    std::vector<std::size_t> pieces_;
    std::ptrdiff_t endResult_;
    std::size_t position_ = 0;
    std::size_t piece_ = 0;
    std::size_t pieceUsed_ = 0;
    std::size_t reads_ = 0;
    std::size_t readsAtEnd_ = 0;
    std::size_t smallestCapacity_ = static_cast<std::size_t>(-1);
};

}  // namespace emrclient::testing
