// SPDX-License-Identifier: Apache-2.0
// For tests only: a chunked body decoded into a string of its own, piece by piece.
#pragma once

#include <cstddef>
#include <string>

#include "soap/chunked_body.h"

namespace emrclient::testing {

// Appends the chunk data among the given bytes to body (ChunkedBodyDecoder::DecodeInPlace
// over a copy of them).
inline ChunkedBodyDecoder::Status Feed(ChunkedBodyDecoder& decoder, const char* data,
                                       std::size_t size, std::string& body) {
    const std::size_t before = body.size();
    body.append(data, size);
    std::size_t written = 0;
    const ChunkedBodyDecoder::Status status =
        decoder.DecodeInPlace(body.data() + before, size, written);
    body.resize(before + written);
    return status;
}

}  // namespace emrclient::testing
