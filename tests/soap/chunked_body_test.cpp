// SPDX-License-Identifier: Apache-2.0
#include "soap/chunked_body.h"
#include "soap/testing/chunked_body_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace emrclient {
namespace {

// Checks two steps of reading a chunked reply: telling from the header block that the body is
// chunked, and taking the chunk framing off. The first is a table of header blocks with the
// expected answer. The decoder tests pass framed bytes through testing::Feed, which adds the
// decoded bytes to a string and returns the decoder's status. A decoder keeps its place between
// feeds, so each run starts with a new one.
struct HeaderCase {
    std::string headerBlock;
    bool chunked;
};

TEST(ChunkedBody, TransferEncodingIsRecognisedWhateverItsCase) {
    // Finding the text somewhere in the block is not enough: it must be a header's whole name at
    // the start of a line, as the X- cases show.
    const std::vector<HeaderCase> cases = {
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", true},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding: CHUNKED\r\n", true},
        {"HTTP/1.1 200 OK\r\nTRANSFER-ENCODING:chunked\r\n", true},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: \t chunked \t\r\n", true},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n", true},
        {"HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n", true},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\nX: y\r\n",
         true},
        // chunked must be the final coding
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n", false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunkedx\r\n", false},
        {"HTTP/1.1 200 OK\r\nX-Transfer-Encoding: chunked\r\n", false},
        {"HTTP/1.1 200 OK\r\nX-Note: Transfer-Encoding: chunked\r\n", false},
        // the status line is no header
        {"Transfer-Encoding: chunked\r\n", false},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", false},
    };
    for (const HeaderCase& c : cases) {
        EXPECT_EQ(HeaderBlockDeclaresChunked(c.headerBlock), c.chunked) << c.headerBlock;
    }
}

TEST(ChunkedBody, DecodesAcrossFeedsOfAnySize) {
    // Sizes are hexadecimal, so "10" announces the 16 bytes up to "f". The zero chunk and its
    // empty line end the body, which leaves "tail" outside it.
    const std::string framed = "3\r\nabc\r\n10\r\n0123456789abcdef\r\n0\r\n\r\ntail";
    for (std::size_t step = 1; step <= framed.size(); ++step) {
        ChunkedBodyDecoder decoder;
        std::string body;
        ChunkedBodyDecoder::Status status = ChunkedBodyDecoder::Status::NeedMore;
        for (std::size_t at = 0; at < framed.size(); at += step) {
            // The last piece may be shorter: at step 10 the fourth feed has 9 of the 39 bytes. At
            // step 1 the framing is complete after 35 feeds, and the four that bring "tail" must
            // change neither status nor body.
            status = testing::Feed(decoder, framed.data() + at, std::min(step, framed.size() - at),
                                   body);
        }
        EXPECT_EQ(status, ChunkedBodyDecoder::Status::Complete) << "step " << step;
        EXPECT_EQ(body, "abc0123456789abcdef") << "step " << step;
    }
}

TEST(ChunkedBody, MalformedFraming) {
    // The last size is 1 and sixteen zeros in hexadecimal, 2 to the 64th, one more than 64 bits
    // hold.
    const std::vector<std::string> framings = {
        "x\r\n",                  // no size
        " 3\r\nabc\r\n",          // white space before the size
        "3\r\nabcd\r\n",          // data longer than its size
        "3\r\nabc\rX",            // CR not followed by LF
        "10000000000000000\r\n",  // size beyond what can be held
    };
    for (const std::string& framed : framings) {
        ChunkedBodyDecoder decoder;
        std::string body;
        EXPECT_EQ(testing::Feed(decoder, framed.data(), framed.size(), body),
                  ChunkedBodyDecoder::Status::Malformed)
            << framed;
    }
}

TEST(ChunkedBody, LoneLineFeedsAreAccepted) {
    const std::string framed = "2\nab\n0\n\n";
    ChunkedBodyDecoder decoder;
    std::string body;
    EXPECT_EQ(testing::Feed(decoder, framed.data(), framed.size(), body),
              ChunkedBodyDecoder::Status::Complete);
    EXPECT_EQ(body, "ab");
}

}  // namespace
}  // namespace emrclient
