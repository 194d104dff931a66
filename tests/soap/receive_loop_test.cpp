// SPDX-License-Identifier: Apache-2.0
#include "soap/receive_loop.h"
#include "soap/testing/receive_reply.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "soap/comm_exception.h"
#include "soap/endless_byte_source.h"
#include "soap/naive_receive.h"
#include "soap/split_byte_source.h"

namespace emrclient {
namespace {

using testing::EndlessByteSource;
using testing::NaiveReceive;
using testing::ReceiveReply;
using testing::SplitByteSource;

const std::u16string kBadLength = u"获取Content-Length错误.";
const std::u16string kBadEnvelope = u"解析SOAP XML错误.";

const std::string kHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 14\r\n\r\n";
const std::string kBody = "<a>payload</a>";
const std::string kReply = kHeader + kBody;

template <typename Call>
std::u16string MessageOfCall(Call call) {
    try {
        call();
    } catch (const CCommException& e) {
        return e.message();
    }
    return u"(no exception)";
}

std::u16string MessageOf(ByteSource& source) {
    return MessageOfCall([&] { ReceiveReply(source); });
}

// The receive loop with its reply as a string, as the plain model gives it.
std::string ReceivedText(ByteSource& source, std::size_t bound) {
    return std::string(ReceiveReply(source, bound).view());
}

// The outcome of a receive as one comparable string: the text, or the exception's message.
std::string Outcome(ByteSource& source, std::size_t bound,
                    std::string (*receive)(ByteSource&, std::size_t)) {
    try {
        return "text:" + receive(source, bound);
    } catch (const CCommException& e) {
        return "error:" + std::string(e.message().begin(), e.message().end());
    }
}

TEST(ReceiveLoop, WholeReplyInOneReadEndsAfterThatRead) {
    SplitByteSource source(kReply + "NEXT", {kReply.size(), 4});
    EXPECT_EQ(ReceiveReply(source), kReply);
    EXPECT_EQ(source.reads(), 1u);
}

// One byte sequence, one outcome: what follows the announced body is no part of the reply,
// whether it came in the read that completed it or later, at every split.
TEST(ReceiveLoop, BytesAfterTheCountAreNoPartOfTheReplyWhateverReadTheyCameIn) {
    const std::string bytes = kReply + "\r\nmore";
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        SplitByteSource source = SplitByteSource::AtCuts(bytes, {cut});
        EXPECT_EQ(ReceiveReply(source), kReply) << "cut at " << cut;
    }
    SplitByteSource whole(bytes, {});
    EXPECT_EQ(ReceiveReply(whole), kReply);
}

// Two Content-Length lines: equal ones count once, different ones fail (nobody can tell which
// frames the reply), at every split; a Content-Length in the body of a reply without one in
// its header block frames nothing.
TEST(ReceiveLoop, TwoLengthsCountOnceWhenEqualAndFailWhenTheyDiffer) {
    const std::string body = "<a>12345</a>";
    const std::string equal =
        "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Length: 12\r\n\r\n" + body;
    const std::string differ =
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 12\r\n\r\n" + body;
    const std::string inBody = "HTTP/1.0 200 OK\r\n\r\nContent-Length: 3\r\n\r\nabcdef";
    for (std::size_t cut = 1; cut < differ.size(); ++cut) {
        SplitByteSource same = SplitByteSource::AtCuts(equal + "tail", {cut, equal.size()});
        EXPECT_EQ(ReceiveReply(same), equal) << "cut at " << cut;
        SplitByteSource different = SplitByteSource::AtCuts(differ, {cut});
        EXPECT_THROW(ReceiveReply(different), CCommException) << "cut at " << cut;
    }
    for (std::size_t cut = 1; cut < inBody.size(); ++cut) {
        SplitByteSource source = SplitByteSource::AtCuts(inBody, {cut});
        EXPECT_EQ(ReceiveReply(source), inBody) << "cut at " << cut;
    }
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
    std::string header = "HTTP/1.1 200 OK\r\nX-Padding: " +
                         std::string(2 * settings::kReceiveChunkBytes + 952, 'p') +
                         "\r\nContent-Length: 5\r\n\r\n";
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

// A connection that ends before the final header block is complete, or in a reply framed by
// the server closing, hands on what arrived: the reader judges it.
TEST(ReceiveLoop, ConnectionEndingWithoutKnownFramingHandsOnWhatArrived) {
    const std::string untilClose = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<a>cut";
    const std::vector<std::string> partials = {
        "",
        kHeader.substr(0, 20),
        kHeader.substr(0, kHeader.size() - 1),
        untilClose,
    };
    for (const std::string& partial : partials) {
        for (std::ptrdiff_t end : {0, -1}) {
            SplitByteSource source(partial, {7}, end);
            EXPECT_EQ(ReceiveReply(source), partial) << partial << " ending with " << end;
        }
    }
}

// A Content-Length reply whose body is short when the connection ends is cut, wherever it ends,
// by a close or by a failed read.
TEST(ReceiveLoop, ContentLengthBodyCutOffFailsAsABadEnvelope) {
    for (std::size_t kept = kHeader.size(); kept < kReply.size(); ++kept) {
        for (std::ptrdiff_t end : {0, -1}) {
            SplitByteSource source(kReply.substr(0, kept), {5}, end);
            EXPECT_EQ(MessageOf(source), kBadEnvelope) << "kept " << kept << " ending " << end;
        }
    }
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

// Checks a reply at every single cut and in one-byte reads: it gives expected and reads no
// byte past its end.
void ExpectAtEverySplit(const std::string& wire, const std::string& expected,
                        const std::string& name) {
    for (std::size_t cut = 1; cut < wire.size(); ++cut) {
        SplitByteSource source = SplitByteSource::AtCuts(wire + "NEXT", {cut, wire.size()});
        EXPECT_EQ(Outcome(source, settings::kMaxReplyBytes, ReceivedText), "text:" + expected)
            << name << ", cut at " << cut;
        EXPECT_EQ(source.consumed(), wire.size()) << name << ", cut at " << cut;
    }
    SplitByteSource bytes(wire + "NEXT", std::vector<std::size_t>(wire.size() + 4, 1));
    EXPECT_EQ(Outcome(bytes, settings::kMaxReplyBytes, ReceivedText), "text:" + expected)
        << name << ", one byte a read";
    EXPECT_EQ(bytes.consumed(), wire.size()) << name << ", one byte a read";
}

// Beside chunked, a Content-Length that would fail is not looked at, whichever read brings
// the blank line.
TEST(ReceiveLoop, ChunkedFramingWinsOverAnUnusableLengthHoweverTheBytesArrive) {
    const std::vector<std::string> lengths = {"Content-Length: 0", "Content-Length: none",
                                              "Content-Length: 99999999999999999999999"};
    for (const std::string& length : lengths) {
        for (bool lengthFirst : {true, false}) {
            const std::string coding = "Transfer-Encoding: chunked";
            std::string header = "HTTP/1.1 200 OK\r\n" + (lengthFirst ? length : coding) + "\r\n" +
                                 (lengthFirst ? coding : length) + "\r\n\r\n";
            ExpectAtEverySplit(header + "6\r\nabcdef\r\n0\r\n\r\n", header + "abcdef", header);
        }
    }
}

const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
const std::string kProcessing = "HTTP/1.1 102 Processing\r\n\r\n";
const std::string kEarlyHints = "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n";

struct InterimCase {
    const char* name;
    std::string wire;
    std::string expected;
};

// Interim blocks are dropped; the final header block alone frames the reply and begins the
// text handed on.
TEST(ReceiveLoop, InterimHeaderBlocksAreSkippedHoweverTheBytesArrive) {
    const std::string chunked = kChunkedHeader + "4\r\nbody\r\n0\r\n\r\n";
    const std::vector<InterimCase> cases = {
        {"100 then Content-Length", kContinue + kReply, kReply},
        {"100 then chunked", kContinue + chunked, kChunkedHeader + "body"},
        {"two interim blocks then Content-Length", kContinue + kProcessing + kReply, kReply},
        {"two interim blocks then chunked", kProcessing + kEarlyHints + chunked,
         kChunkedHeader + "body"},
        // An interim block frames nothing, whatever its header lines say.
        {"interim block with Content-Length 0",
         "HTTP/1.1 100 Continue\r\nContent-Length: 0\r\n\r\n" + kReply, kReply},
        {"interim block saying chunked",
         "HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\n" + kReply, kReply},
    };
    for (const InterimCase& c : cases) {
        ExpectAtEverySplit(c.wire, c.expected, c.name);
    }
}

TEST(ReceiveLoop, ConnectionEndingAfterInterimBlocksHandsOnTheFinalPartOnly) {
    const std::vector<InterimCase> cases = {
        {"interim block alone", kContinue, ""},
        {"final header block begun", kContinue + kProcessing + "HTTP/1.1 200 OK\r\nSer",
         "HTTP/1.1 200 OK\r\nSer"},
        {"interim block not complete", "HTTP/1.1 100 Continue\r\n", "HTTP/1.1 100 Continue\r\n"},
    };
    for (const InterimCase& c : cases) {
        SplitByteSource source(c.wire, {9});
        EXPECT_EQ(ReceiveReply(source), c.expected) << c.name;
    }
    SplitByteSource cutBody(kContinue + kReply.substr(0, kReply.size() - 1), {9});
    EXPECT_EQ(MessageOf(cutBody), kBadEnvelope);
}

constexpr std::size_t kSmallBound = 4096;

// Every byte received counts, framing included; a reply that has ended by the bound is read.
TEST(ReceiveLoop, ReplyEndingWithinTheBoundIsRead) {
    const std::string untilClose = "HTTP/1.1 200 OK\r\n\r\n";
    const std::string exactUntilClose =
        untilClose + std::string(kSmallBound - untilClose.size(), 'x');
    SplitByteSource closed(exactUntilClose, {});
    EXPECT_EQ(ReceiveReply(closed, kSmallBound), exactUntilClose);

    const std::string lengthHeader = "HTTP/1.1 200 OK\r\nContent-Length: 4055\r\n\r\n";
    const std::string exactLength =
        lengthHeader + std::string(kSmallBound - lengthHeader.size(), 'y');
    ASSERT_EQ(exactLength.size(), kSmallBound);
    SplitByteSource length(exactLength + "NEXT", {kSmallBound});
    EXPECT_EQ(ReceiveReply(length, kSmallBound), exactLength);

    const std::string chunkedWire =
        kContinue + kChunkedHeader + "f94\r\n" + std::string(0xf94, 'z') + "\r\n0\r\n\r\n";
    ASSERT_EQ(chunkedWire.size(), kSmallBound);
    SplitByteSource chunked(chunkedWire + "NEXT", {100});
    EXPECT_EQ(ReceiveReply(chunked, kSmallBound), kChunkedHeader + std::string(0xf94, 'z'));
}

struct EndlessCase {
    const char* name;
    std::string head;
    std::string pattern;
};

// A reply that has not ended once the bound is passed fails as a cut reply, after exactly one
// byte past the bound, whichever part of it runs on.
TEST(ReceiveLoop, ReplyRunningPastTheBoundFailsAsACutReply) {
    const std::vector<EndlessCase> cases = {
        {"body without length", "HTTP/1.1 200 OK\r\n\r\n<a>", "x"},
        {"length beyond the bound", "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", "x"},
        {"chunks without a last one", kChunkedHeader, "1\r\nx\r\n"},
        {"trailer without end", kChunkedHeader + "0\r\n", "X-T: 1\r\n"},
        {"chunk extension without end", kChunkedHeader + "1", ";e=1"},
        {"header block without end", "HTTP/1.1 200 OK\r\n", "X-H: 1\r\n"},
        {"interim blocks without end", "", kContinue},
    };
    for (const EndlessCase& c : cases) {
        EndlessByteSource source(c.head, c.pattern);
        EXPECT_EQ(MessageOfCall([&] { ReceiveReply(source, kSmallBound); }), kBadEnvelope)
            << c.name;
        EXPECT_EQ(source.consumed(), kSmallBound + 1) << c.name;
    }
    const std::string oneTooMany = "HTTP/1.1 200 OK\r\n\r\n" + std::string(kSmallBound, 'x');
    SplitByteSource closed(oneTooMany, {});
    EXPECT_EQ(MessageOfCall([&] { ReceiveReply(closed, kSmallBound); }), kBadEnvelope);
}

// A chunked reply that ends anywhere before its last chunk and the blank line behind the
// trailer is cut.
TEST(ReceiveLoop, ChunkedBodyCutOffFailsAsABadEnvelope) {
    const std::string reply = kChunkedHeader + "4;x=1\r\nbody\r\n0\r\nX-Sum: 1\r\n\r\n";
    for (std::size_t kept = kChunkedHeader.size(); kept < reply.size(); ++kept) {
        for (std::ptrdiff_t end : {0, -1}) {
            SplitByteSource source(reply.substr(0, kept), {3}, end);
            EXPECT_EQ(MessageOf(source), kBadEnvelope) << "kept " << kept << " ending " << end;
        }
    }
}

// Framing that is no chunked body ends the reading with the data decoded before it; the
// reader's parse judges what that gives.
TEST(ReceiveLoop, MalformedChunkedBodyGivesWhatWasDecoded) {
    SplitByteSource malformed(kChunkedHeader + "3\r\nabc\r\nzz\r\nnever read", {});
    EXPECT_EQ(ReceiveReply(malformed), kChunkedHeader + "abc");
    SplitByteSource missingLineEnd(kChunkedHeader + "3\r\nabcX\r\n0\r\n\r\n", {});
    EXPECT_EQ(ReceiveReply(missingLineEnd), kChunkedHeader + "abc");
}

// Text of the given length that shows where a byte went astray.
std::string Letters(std::size_t length) {
    std::string text(length, 'x');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

std::string Hex(std::size_t value) {
    char digits[20];
    std::snprintf(digits, sizeof digits, "%zx", value);
    return digits;
}

TEST(ReceiveLoop, ChunkedBodyLargerThanManyReads) {
    const std::string body = Letters(3 * settings::kReceiveChunkBytes + 5000);
    std::string reply = kChunkedHeader + Hex(body.size()) + "\r\n" + body + "\r\n0\r\n\r\n";
    SplitByteSource source(reply, {});
    EXPECT_EQ(ReceiveReply(source), kChunkedHeader + body);
    EXPECT_GE(source.reads(), 4u);
}

struct LargeCase {
    const char* name;
    std::string wire;
    std::string expected;
    // Reads that find the connection closed: only a reply framed by the close waits for it.
    std::size_t readsAtEnd;
};

// Replies of several reads in every framing, the reads cut around the read size: each read is
// offered a whole read's room, the reply is whole, and the reading ends at its end.
TEST(ReceiveLoop, RepliesOfManyReadsAreReadWholeInEveryFraming) {
    constexpr std::size_t kRead = settings::kReceiveChunkBytes;
    const std::string body = Letters(3 * kRead + 17);
    const std::string lengthReply =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::string closedReply = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
    const std::string chunks = Hex(kRead) + "\r\n" + body.substr(0, kRead) + "\r\n" +
                               Hex(body.size() - kRead) + ";e=1\r\n" + body.substr(kRead) +
                               "\r\n0\r\n\r\n";
    const std::vector<LargeCase> cases = {
        {"Content-Length", lengthReply, lengthReply, 0},
        {"closed by the server", closedReply, closedReply, 1},
        {"chunked", kContinue + kChunkedHeader + chunks, kChunkedHeader + body, 0},
    };
    const std::vector<std::vector<std::size_t>> splits = {
        {}, {1, kRead - 1, kRead, kRead + 1}, {7, 7, 7}, {kRead - 3, 2 * kRead, 1, 2}};
    for (const LargeCase& c : cases) {
        for (const std::vector<std::size_t>& split : splits) {
            SplitByteSource source(c.wire, split);
            EXPECT_EQ(ReceiveReply(source), c.expected) << c.name;
            EXPECT_EQ(source.consumed(), c.wire.size()) << c.name;
            EXPECT_EQ(source.readsAtEnd(), c.readsAtEnd) << c.name;
            EXPECT_EQ(source.smallestCapacity(), kRead) << c.name;
        }
    }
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
                                             "0000000000000000000009",
                                             "HTTP/1.1 100 Continue\r\n",
                                             "HTTP/1.1 103 Early Hints\r\n",
                                             "HTTP/1.1 100 Continue\r\n\r\n"};
    std::mt19937 random(12345);
    for (int round = 0; round < 8000; ++round) {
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
        const std::ptrdiff_t end = random() % 2 == 0 ? 0 : -1;
        // Now and then a bound small enough for these replies to reach.
        const std::size_t bound = random() % 4 == 0 ? 1 + random() % 64 : settings::kMaxReplyBytes;
        SplitByteSource incremental(reply, split, end);
        SplitByteSource naive(reply, split, end);
        ASSERT_EQ(Outcome(incremental, bound, ReceivedText), Outcome(naive, bound, NaiveReceive))
            << "reply: " << reply << " bound " << bound;
        EXPECT_EQ(incremental.consumed(), naive.consumed()) << "reply: " << reply;
    }
}

}  // namespace
}  // namespace emrclient
