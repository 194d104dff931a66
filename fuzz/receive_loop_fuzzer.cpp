// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary replies, split into arbitrary reads, to the receive loop. The first bytes of
// the input choose the read sizes, how the connection ends and the bound on the reply's bytes;
// the rest is the reply. The loop must give exactly what the plain rule (every search over the
// whole text after every read) gives, consume the same bytes, and fail in no other way than
// with an unusable length or a cut reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "soap/comm_exception.h"
#include "soap/naive_receive.h"
#include "soap/receive_loop.h"
#include "soap/split_byte_source.h"
#include "soap/testing/receive_reply.h"

namespace {

constexpr std::size_t kSplitBytes = 8;

struct Outcome {
    bool threw = false;
    std::u16string message;
    std::string text;
    std::size_t consumed = 0;
};

// The library's receive loop with its reply as a string, as the plain model gives it.
std::string ReceivedText(emrclient::ByteSource& source, std::size_t bound) {
    return std::string(emrclient::ReceiveReply(source, bound).view());
}

Outcome Run(const std::string& reply, const std::vector<std::size_t>& pieces, std::ptrdiff_t end,
            std::size_t bound, std::string (*receive)(emrclient::ByteSource&, std::size_t)) {
    emrclient::testing::SplitByteSource source(reply, pieces, end);
    Outcome outcome;
    try {
        outcome.text = receive(source, bound);
    } catch (const emrclient::CCommException& e) {
        outcome.threw = true;
        outcome.message = e.message();
    }
    outcome.consumed = source.consumed();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kSplitBytes + 1) {
        return 0;
    }
    // Read sizes 1 to 1024 (most of them small), used in turn until the reply is used up.
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < kSplitBytes; ++i) {
        std::size_t byte = data[i];
        sizes.push_back(byte >= 0xF0 ? 1024 - (byte & 0x0F) : byte % 64 + 1);
    }
    std::ptrdiff_t end = (data[kSplitBytes] & 1) ? -1 : 0;
    // The other seven bits: 0 for the library's bound, else a bound of 8 to 1016 bytes that
    // the reply can reach.
    const std::size_t boundSteps = data[kSplitBytes] >> 1;
    const std::size_t bound =
        boundSteps == 0 ? emrclient::settings::kMaxReplyBytes : boundSteps * 8;
    const std::string reply(reinterpret_cast<const char*>(data) + kSplitBytes + 1,
                            size - kSplitBytes - 1);
    std::vector<std::size_t> pieces;
    for (std::size_t used = 0, i = 0; used < reply.size(); ++i) {
        pieces.push_back(sizes[i % sizes.size()]);
        used += pieces.back();
    }

    Outcome incremental = Run(reply, pieces, end, bound, ReceivedText);
    Outcome naive = Run(reply, pieces, end, bound, emrclient::testing::NaiveReceive);
    if (incremental.threw != naive.threw || incremental.message != naive.message ||
        incremental.text != naive.text || incremental.consumed != naive.consumed) {
        std::abort();
    }
    if (incremental.threw && incremental.message != u"获取Content-Length错误." &&
        incremental.message != u"解析SOAP XML错误.") {
        std::abort();
    }
    return 0;
}
