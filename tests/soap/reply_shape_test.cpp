// What the receive loop tells the call log of a reply (ReplyShape): the framing and final
// status line, however the bytes arrive, also for a reply that fails; and the same text as
// without the shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soap/comm_exception.h"
#include "soap/receive_loop.h"
#include "soap/split_byte_source.h"

namespace emrclient {
namespace {

using Framing = ReplyShape::Framing;
using testing::SplitByteSource;

struct ShapeCase {
    const char* name;
    std::string reply;
    Framing framing;
    std::string statusLine;
    bool fails;
};

const std::string kBody = "<a/>";
const std::string kLength = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n" + kBody;
const std::string kChunked =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<a/>\r\n0\r\n\r\n";
const std::string kLongReason = "HTTP/1.1 200 " + std::string(300, 'R');

const ShapeCase kCases[] = {
    {"length", kLength, Framing::Length, "HTTP/1.1 200 OK", false},
    {"chunked", kChunked, Framing::Chunked, "HTTP/1.1 200 OK", false},
    {"closed", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n<a/>", Framing::Closed, "HTTP/1.0 200 OK",
     false},
    {"interim then final",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 Internal Server Error\r\nContent-Length: "
     "4\r\n\r\n" +
         kBody,
     Framing::Length, "HTTP/1.1 500 Internal Server Error", false},
    {"status line without headers", "HTTP/1.1 204 No Content\r\n\r\n", Framing::Closed,
     "HTTP/1.1 204 No Content", false},
    {"long reason cut to the storage", kLongReason + "\r\nContent-Length: 4\r\n\r\n" + kBody,
     Framing::Length, kLongReason.substr(0, 128), false},
    {"closed before the header block", "HTTP/1.1 200 OK\r\nContent-Le", Framing::None, "", false},
    {"cut length body", kLength.substr(0, kLength.size() - 2), Framing::Length, "HTTP/1.1 200 OK",
     true},
    {"cut chunked body", kChunked.substr(0, kChunked.size() - 5), Framing::Chunked,
     "HTTP/1.1 200 OK", true},
};

TEST(ReplyShape, FramingAndStatusLineAreThoseOfTheFinalHeaderBlock) {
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
            EXPECT_EQ(std::string(shape.statusLine, shape.statusLineSize), c.statusLine)
                << c.name << ", pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace emrclient
