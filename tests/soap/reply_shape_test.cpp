// SPDX-License-Identifier: Apache-2.0
// What the receive loop tells the call log of a reply (ReplyShape): the framing and final
// status code, never the reason phrase, however the bytes arrive, also for a reply that fails; and
// the same text as without the shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soap/comm_exception.h"
#include "soap/receive_loop.h"
#include "soap/split_byte_source.h"
#include "soap/testing/receive_reply.h"

namespace emrclient {
namespace {

using Framing = ReplyShape::Framing;
using testing::SplitByteSource;

struct ShapeCase {
    const char* name;
    std::string reply;
    Framing framing;
    int statusCode;
    bool fails;
};

const std::string kBody = "<a/>";
const std::string kLength = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n" + kBody;
const std::string kChunked =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<a/>\r\n0\r\n\r\n";
const std::string kLongReason = "HTTP/1.1 200 " + std::string(300, 'R');

const ShapeCase kCases[] = {
    {"length", kLength, Framing::Length, 200, false},
    {"chunked", kChunked, Framing::Chunked, 200, false},
    {"closed", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n<a/>", Framing::Closed, 200, false},
    {"interim then final",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 Internal Server Error\r\nContent-Length: "
     "4\r\n\r\n" +
         kBody,
     Framing::Length, 500, false},
    {"status line without headers", "HTTP/1.1 204 No Content\r\n\r\n", Framing::Closed, 204, false},
    {"long reason", kLongReason + "\r\nContent-Length: 4\r\n\r\n" + kBody, Framing::Length, 200,
     false},
    {"no status code", "HTTP/1.1 2x0 OK\r\nContent-Length: 4\r\n\r\n" + kBody, Framing::Length, -1,
     false},
    {"four digits", "HTTP/1.1 2000 OK\r\nContent-Length: 4\r\n\r\n" + kBody, Framing::Length, -1,
     false},
    {"closed before the header block", "HTTP/1.1 200 OK\r\nContent-Le", Framing::None, -1, false},
    {"cut length body", kLength.substr(0, kLength.size() - 2), Framing::Length, 200, true},
    {"unusable length", "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", Framing::Closed, 503,
     true},
    {"cut chunked body", kChunked.substr(0, kChunked.size() - 5), Framing::Chunked, 200, true},
};

TEST(ReplyShape, FramingAndStatusCodeAreThoseOfTheFinalHeaderBlock) {
    for (const ShapeCase& c : kCases) {
        // Whole, and one byte a read: the shape does not depend on how the bytes come.
        for (std::size_t piece : {c.reply.size(), std::size_t{1}}) {
            SplitByteSource plain(c.reply, std::vector<std::size_t>(c.reply.size(), piece));
            SplitByteSource shaped(c.reply, std::vector<std::size_t>(c.reply.size(), piece));
            ReplyShape shape;
            if (c.fails) {
                EXPECT_THROW(ReceiveReply(shaped, 1 << 20, shape), CCommException) << c.name;
            } else {
                EXPECT_EQ(ReceiveReply(shaped, 1 << 20, shape), ReceiveReply(plain, 1 << 20))
                    << c.name;
            }
            EXPECT_EQ(shape.framing, c.framing) << c.name << ", pieces of " << piece;
            EXPECT_EQ(shape.statusCode, c.statusCode) << c.name << ", pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace emrclient
