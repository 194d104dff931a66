// SPDX-License-Identifier: Apache-2.0
// The floor of one web-service call: a plain socket client that sends given request bytes and
// reads the reply the way the library frames it (header block, then Content-Length bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emrclient::bench {

// Reads of 1 KiB, what the library once read at a time: the floor the first goals were stated
// against (the library now reads 64 KiB at a time).
inline constexpr std::size_t kRawReadBytes = 1024;

// One exchange on a fresh connection to address:port, reading readBytes at a time into a reply
// that grows as it comes; returns the reply's bytes, empty when the connection or the send
// failed.
std::string RawExchange(const std::string& address, std::uint16_t port, const std::string& request,
                        std::size_t readBytes = kRawReadBytes);

}  // namespace emrclient::bench
