#include "soap/receive_loop.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "soap/comm_exception.h"
#include "soap/naive_receive.h"
#include "soap/split_byte_source.h"

namespace emrclient {
namespace {

using testing::NaiveReceive;
using testing::SplitByteSource;

const std::u16string kBadLength = u"获取Content-Length错误.";

const std::string kHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 14\r\n\r\n";
const std::string kBody = "<a>payload</a>";
const std::string kReply = kHeader + kBody;

std::u16string MessageOf(ByteSource& source) {
    try {
        ReceiveReply(source);
    } catch (const CCommException& e) {
        return e.message();
    }
    return u"(no exception)";
}

// The outcome of a receive as one comparable string: the text, or the exception's message.
std::string Outcome(ByteSource& source, std::string (*receive)(ByteSource&)) {
    try {
        return "text:" + receive(source);
    } catch (const CCommException& e) {
        return "error:" + std::string(e.message().begin(), e.message().end());
    }
}

TEST(ReceiveLoop, WholeReplyInOneReadEndsAfterThatRead) {
    SplitByteSource source(kReply + "NEXT", {kReply.size(), 4});
    EXPECT_EQ(ReceiveReply(source), kReply);
    EXPECT_EQ(source.reads(), 1u);
}

TEST(ReceiveLoop, BytesAfterTheCountInTheSameReadStay) {
    SplitByteSource source(kReply + "\r\nmore", {});
    EXPECT_EQ(ReceiveReply(source), kReply + "\r\nmore");
}

// Every cut position, among them inside "Content-Length: ", inside its number and inside the
// blank line: the reply is read to its last byte and not one read further.
TEST(ReceiveLoop, ReplySplitAtAnyPointIsReadUntilTheCountIsReached) {
    for (std::size_t cut = 1; cut < kReply.size(); ++cut) {
        SplitByteSource source = SplitByteSource::AtCuts(kReply + "NEXT", {cut, kReply.size()});
        EXPECT_EQ(ReceiveReply(source), kReply) << "cut at " << cut;
        EXPECT_EQ(source.consumed(), kReply.size()) << "cut at " << cut;
    }
}

TEST(ReceiveLoop, ReplySplitIntoSingleBytesIsReadExactly) {
    SplitByteSource source(kReply + "NEXT", std::vector<std::size_t>(kReply.size() + 4, 1));
    EXPECT_EQ(ReceiveReply(source), kReply);
    EXPECT_EQ(source.consumed(), kReply.size());
}

TEST(ReceiveLoop, HeaderBlockLongerThanOneReadIsFoundOnceComplete) {
    std::string header =
        "HTTP/1.1 200 OK\r\nX-Padding: " + std::string(3000, 'p') + "\r\nContent-Length: 5\r\n\r\n";
    std::string reply = header + "12345";
    SplitByteSource source(reply + "NEXT", {reply.size(), 4});
    EXPECT_EQ(ReceiveReply(source), reply);
    EXPECT_GE(source.reads(), 3u);
    EXPECT_EQ(source.consumed(), reply.size());
}

TEST(ReceiveLoop, CountCoversTheBodyOnly) {
    // Ten body bytes announced: the reply ends at blank line + 4 + 10, not earlier or later.
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789";
    SplitByteSource exact = SplitByteSource::AtCuts(reply, {reply.size() - 1}, 0);
    EXPECT_EQ(ReceiveReply(exact), reply);
    EXPECT_EQ(exact.readsAtEnd(), 0u);
    SplitByteSource longer = SplitByteSource::AtCuts(reply + "X", {reply.size()});
    EXPECT_EQ(ReceiveReply(longer), reply);
}

struct LengthCase {
    const char* name;
    std::string header;
    bool failsWithBadLength;
};

TEST(ReceiveLoop, UnusableLengthFails) {
    const std::vector<LengthCase> cases = {
        {"zero", "Content-Length: 0", true},
        {"zeros", "Content-Length: 000", true},
        {"letters", "Content-Length: abc", true},
        {"empty", "Content-Length: ", true},
        {"minus", "Content-Length: -5", true},
        {"overflowing digits", "Content-Length: 99999999999999999999999999", true},
        {"too large to hold", "Content-Length: 9223372036854775807", true},
        {"leading blanks", "Content-Length:  \t 4", false},
        {"digits up to a letter", "Content-Length: 4x", false},
    };
    for (const LengthCase& c : cases) {
        std::string reply = "HTTP/1.1 200 OK\r\n" + c.header + "\r\n\r\nbody";
        SplitByteSource source(reply, {});
        if (c.failsWithBadLength) {
            EXPECT_EQ(MessageOf(source), kBadLength) << c.name;
        } else {
            EXPECT_EQ(ReceiveReply(source), reply) << c.name;
            EXPECT_EQ(source.readsAtEnd(), 0u) << c.name;
        }
    }
}

TEST(ReceiveLoop, ZeroLengthFailsAlthoughTheReplyIsComplete) {
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    SplitByteSource source = SplitByteSource::AtCuts(reply, {20, 30});
    EXPECT_EQ(MessageOf(source), kBadLength);
}

// Only "Content-Length: " exactly, after the first byte, counts; otherwise the reply is read
// until the peer closes, with no error.
TEST(ReceiveLoop, LengthHeaderSpelledOtherwiseIsReadUntilClose) {
    const std::vector<std::string> replies = {
        "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\nbody and more",
        "HTTP/1.1 200 OK\r\nContent-length: 4\r\n\r\nbody and more",
        "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 4\r\n\r\nbody and more",
        "HTTP/1.1 200 OK\r\nContent-Length:4\r\n\r\nbody and more",
        "HTTP/1.1 200 OK\r\nContent-Length : 4\r\n\r\nbody and more",
        "Content-Length: 4\r\n\r\nbody and more",
        "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nbody and more",
    };
    for (const std::string& reply : replies) {
        SplitByteSource source = SplitByteSource::AtCuts(reply, {10, 30});
        EXPECT_EQ(ReceiveReply(source), reply) << reply;
        EXPECT_EQ(source.readsAtEnd(), 1u) << reply;
    }
}

TEST(ReceiveLoop, FailedReadOrCloseEndsWithWhatArrived) {
    std::string partial = kReply.substr(0, kReply.size() - 3);
    SplitByteSource failed(partial, {20}, -1);
    EXPECT_EQ(ReceiveReply(failed), partial);
    SplitByteSource closed(partial, {20}, 0);
    EXPECT_EQ(ReceiveReply(closed), partial);
    SplitByteSource nothing("", {}, -1);
    EXPECT_EQ(ReceiveReply(nothing), "");
}

const std::string kChunkedHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(ReceiveLoop, ChunkedReplyGivesHeaderBlockAndDecodedBody) {
    const std::string framed =
        "5\r\n<a>he\r\n9;ext=1\r\nllo world\r\nA\r\n0123456789\r\n3\r\n</a\r\n1\r\n>\r\n0\r\n\r\n";
    const std::string expected = kChunkedHeader + "<a>hello world0123456789</a>";
    std::string reply = kChunkedHeader + framed;
    for (std::size_t cut = 1; cut < reply.size(); ++cut) {
        SplitByteSource source = SplitByteSource::AtCuts(reply + "NEXT", {cut, reply.size()});
        EXPECT_EQ(ReceiveReply(source), expected) << "cut at " << cut;
        // Reading ends at the last chunk: the connection may stay open behind it.
        EXPECT_EQ(source.consumed(), reply.size()) << "cut at " << cut;
    }
}

TEST(ReceiveLoop, ChunkedReplyEndsAfterItsTrailer) {
    std::string reply = kChunkedHeader + "4\r\nbody\r\n0\r\nX-Checksum: 1\r\nX-More: 2\r\n\r\n";
    SplitByteSource source = SplitByteSource::AtCuts(reply + "NEXT", {reply.size()});
    EXPECT_EQ(ReceiveReply(source), kChunkedHeader + "body");
    EXPECT_EQ(source.consumed(), reply.size());
}

TEST(ReceiveLoop, ChunkedFramingWinsOverContentLength) {
    std::string header =
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n";
    SplitByteSource source(header + "6\r\nabcdef\r\n0\r\n\r\n", {});
    EXPECT_EQ(ReceiveReply(source), header + "abcdef");
}

TEST(ReceiveLoop, ChunkedBodyCutOffOrMalformedGivesWhatWasDecoded) {
    SplitByteSource cut(kChunkedHeader + "8\r\nabcd", {});
    EXPECT_EQ(ReceiveReply(cut), kChunkedHeader + "abcd");
    SplitByteSource malformed(kChunkedHeader + "3\r\nabc\r\nzz\r\nnever read", {});
    EXPECT_EQ(ReceiveReply(malformed), kChunkedHeader + "abc");
    SplitByteSource missingLineEnd(kChunkedHeader + "3\r\nabcX\r\n0\r\n\r\n", {});
    EXPECT_EQ(ReceiveReply(missingLineEnd), kChunkedHeader + "abc");
}

TEST(ReceiveLoop, ChunkedBodyLargerThanManyReads) {
    std::string body(5000, 'x');
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>('a' + i % 26);
    }
    std::string reply = kChunkedHeader + "1388\r\n" + body + "\r\n0\r\n\r\n";
    SplitByteSource source(reply, {});
    EXPECT_EQ(ReceiveReply(source), kChunkedHeader + body);
}

// Random replies of every kind, cut at random points: the incremental loop gives exactly what
// searching the whole text after every read gives.
TEST(ReceiveLoop, SameResultsAsSearchingTheWholeTextAfterEveryRead) {
    const std::vector<std::string> pieces = {"HTTP/1.1 200 OK\r\n",
                                             "Content-Length: ",
                                             "Content-Length: 7",
                                             "\r\n",
                                             "\r\n\r\n",
                                             "Transfer-Encoding: chunked\r\n",
                                             "0\r\n",
                                             "3\r\n",
                                             "abc",
                                             "Content-Length: 0\r\n",
                                             "1f\r\n",
                                             "\n",
                                             "x",
                                             "Content-length: 2\r\n",
                                             ";e=1",
                                             "0000000000000000000009"};
    std::mt19937 random(12345);
    for (int round = 0; round < 4000; ++round) {
        std::string reply;
        int parts = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < parts; ++i) {
            reply += pieces[random() % pieces.size()];
        }
        std::vector<std::size_t> split;
        for (std::size_t used = 0; used < reply.size();) {
            std::size_t size = 1 + random() % 8;
            split.push_back(size);
            used += size;
        }
        SplitByteSource incremental(reply, split);
        SplitByteSource naive(reply, split);
        ASSERT_EQ(Outcome(incremental, ReceiveReply), Outcome(naive, NaiveReceive))
            << "reply: " << reply;
        EXPECT_EQ(incremental.consumed(), naive.consumed()) << "reply: " << reply;
    }
}

}  // namespace
}  // namespace emrclient
