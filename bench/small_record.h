// SPDX-License-Identifier: Apache-2.0
// The small call every call-cost comparison makes: InitParser for a 2 KiB base record (type 2),
// the reply a record service gives for it, and the same call from a raw socket client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emrclient::bench {

inline constexpr std::size_t kSmallRecordBytes = 2048;
// The record type argument of the small call.
inline constexpr const char* kSmallRecordType = "2";

// The whole HTTP reply to the small call's GetXml (about 3.2 KB).
const std::string& SmallReply();

// SmallReply with "Connection: close" among its headers, for HTTP clients that keep a
// connection for the next call unless the reply says the server closes it (zeep, node-soap):
// the reply server closes every connection, and such a client would race that close.
std::string SmallReplyWithClose();

// A buffer that holds the small call's result with room to spare.
inline std::size_t SmallResultBytes() {
    return 4 * SmallReply().size();
}

}  // namespace emrclient::bench
