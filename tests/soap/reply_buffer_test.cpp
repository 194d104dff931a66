// SPDX-License-Identifier: Apache-2.0
#include "soap/reply_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/library_start.h"
#include "platform/reply_mapping.h"
#include "platform/settings.h"
#include "platform/testing/idle_objects.h"

namespace emrclient {
namespace {

// Puts text into the room and commits it, as one read does.
void Read(ReplyBuffer& buffer, const std::string& text, std::size_t room) {
    text.copy(buffer.Room(room), text.size());
    buffer.Commit(text.size());
}

// Bytes read into the room count once committed; the room behind them is no reply byte, and a
// dropped interim block goes with its bytes.
TEST(ReplyBuffer, HandsOnExactlyTheCommittedBytes) {
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    ReplyBuffer buffer;
    Read(buffer, interim + "HTTP", 100);
    EXPECT_EQ(buffer.Received(), interim + "HTTP");
    buffer.DropFront(interim.size());
    Read(buffer, "/1.1 200 OK", 5000);
    buffer.ReserveForReply(1 << 16);
    Read(buffer, "\r\n", 10);
    EXPECT_EQ(buffer.Release(), "HTTP/1.1 200 OK\r\n");
}

// Room left behind a short read is offered again as it is, not made anew.
TEST(ReplyBuffer, KeepsTheRoomLeftBehindAShortRead) {
    ReplyBuffer buffer;
    buffer.ReserveForReply(1000);
    char* room = buffer.Room(64);
    std::string(64, 'x').copy(room, 64);
    buffer.Commit(10);
    // More than is left: the bytes not offered before are added behind the ones that were.
    char* next = buffer.Room(100);
    EXPECT_EQ(next, room + 10);
    EXPECT_EQ(std::string(next, 54), std::string(54, 'x'));
    buffer.Commit(3);
    EXPECT_EQ(buffer.Received(), std::string(13, 'x'));
}

// A byte that tells its position from its neighbours'.
char PatternAt(std::size_t at) {
    return static_cast<char>((at * 131 + at / 4096) & 0xFF);
}

// Fills the room behind the received bytes with the pattern and commits it all.
void FillRoom(ReplyBuffer& buffer, std::size_t room) {
    char* at = buffer.Room(room);
    const std::size_t from = buffer.Received().size();
    for (std::size_t i = 0; i < room; ++i) {
        at[i] = PatternAt(from + i);
    }
    buffer.Commit(room);
}

::testing::AssertionResult HoldsThePattern(const ReplyBuffer& buffer) {
    const std::string_view bytes = buffer.Received();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != PatternAt(at)) {
            return ::testing::AssertionFailure() << "byte " << at << " of " << bytes.size();
        }
    }
    return ::testing::AssertionSuccess();
}

using Kind = ReplyBuffer::Kind;
constexpr Kind kLargeUnknown = platform::kMapsReplies ? Kind::Mapped : Kind::Heap;

// A reply of unknown length grows from the first block over the heap into a mapping where the
// platform has them, past its reserved range too, and keeps every byte on the way.
TEST(ReplyBuffer, UnknownLengthGrowsAcrossEveryKindOfBlock) {
    const std::size_t mapped = settings::kMappedReplyBytes;
    struct Step {
        std::size_t total;
        Kind kind;
    };
    const Step steps[] = {
        {1000, Kind::First},          {settings::kFirstReplyBlockBytes + 1, Kind::Heap},
        {mapped - 1, Kind::Heap},     {mapped + 1, kLargeUnknown},
        {40 * mapped, kLargeUnknown}, {settings::kReservedReplyBytes + 5 * mapped, kLargeUnknown},
    };
    ReplyBuffer buffer;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.total);
        FillRoom(buffer, step.total - buffer.Received().size());
        EXPECT_EQ(buffer.kind(), step.kind);
        ASSERT_TRUE(HoldsThePattern(buffer));
    }
    const ReplyBytes bytes = buffer.Release();
    EXPECT_EQ(bytes.size(), steps[std::size(steps) - 1].total);
    EXPECT_EQ(buffer.kind(), Kind::None);
}

// A reply of known length is one heap block of its size and one read more, however large;
// growing past it later (a server that sent more than it announced) keeps the bytes. A length
// past the trusted bound is grown into as an unknown one, up to the claim.
TEST(ReplyBuffer, KnownLengthStaysOnTheHeap) {
    const std::size_t total = 3 * settings::kMappedReplyBytes;
    ReplyBuffer buffer;
    FillRoom(buffer, 100);
    buffer.ReserveForReply(total);
    EXPECT_EQ(buffer.kind(), Kind::Heap);
    EXPECT_EQ(buffer.capacity(), total + settings::kReceiveChunkBytes);
    FillRoom(buffer, total + settings::kReceiveChunkBytes - 100);
    FillRoom(buffer, 10);
    EXPECT_EQ(buffer.kind(), kLargeUnknown);
    EXPECT_TRUE(HoldsThePattern(buffer));

    ReplyBuffer untrusted;
    untrusted.ReserveForReply(settings::kMaxReservedReplyBytes + 1);
    EXPECT_EQ(untrusted.kind(), kLargeUnknown);
    EXPECT_GE(untrusted.capacity(),
              settings::kMaxReservedReplyBytes + settings::kReceiveChunkBytes);

    // Once the bytes have filled the room made on trust, the block grows to the claim at once:
    // a reply of three times that is not grown to four.
    const std::size_t claim = 3 * settings::kMaxReservedReplyBytes;
    ReplyBuffer claimed;
    claimed.ReserveForReply(claim);
    FillRoom(claimed, claimed.capacity());
    FillRoom(claimed, 10);
    EXPECT_GE(claimed.capacity(), claim + settings::kReceiveChunkBytes);
    EXPECT_LT(claimed.capacity(), 4 * settings::kMaxReservedReplyBytes);
    EXPECT_TRUE(HoldsThePattern(claimed));
}

// A reply starts in a first block that the next reply gets again, up to the pool's cap; the
// stop sequence frees the idle ones.
TEST(ReplyBuffer, FirstBlocksServeTheNextRepliesUpToThePoolsCap) {
    platform::StopLibrary();
    const char* first = nullptr;
    {
        ReplyBuffer buffer;
        first = buffer.Room(settings::kReceiveChunkBytes);
        EXPECT_EQ(buffer.kind(), Kind::First);
        EXPECT_EQ(buffer.capacity(), settings::kFirstReplyBlockBytes);
    }
    EXPECT_EQ(platform::IdleFirstReplyBlocks(), 1u);
    {
        ReplyBuffer again;
        EXPECT_EQ(again.Room(100), first);
    }
    {
        std::vector<ReplyBuffer> inUse(settings::kFirstReplyBlockPoolSlots + 2);
        for (ReplyBuffer& buffer : inUse) {
            buffer.Room(settings::kReceiveChunkBytes);
        }
        EXPECT_EQ(platform::IdleFirstReplyBlocks(), 0u);
    }
    EXPECT_EQ(platform::IdleFirstReplyBlocks(), settings::kFirstReplyBlockPoolSlots);
    // This process started none of the library's steps, so only the hooks run.
    platform::StopLibrary();
    EXPECT_EQ(platform::IdleFirstReplyBlocks(), 0u);
}

}  // namespace
}  // namespace emrclient
