#include "soap/reply_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/settings.h"

namespace emrclient {
namespace {

// Bytes read into the room count once committed; the room behind them is no reply byte.
// Puts text into the room and commits it, as one read does.
void Read(ReplyBuffer& buffer, const std::string& text, std::size_t room) {
    text.copy(buffer.Room(room), text.size());
    buffer.Commit(text.size());
}

TEST(ReplyBuffer, HandsOnExactlyTheCommittedBytes) {
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    ReplyBuffer buffer;
    Read(buffer, interim + "HTTP", 100);
    EXPECT_EQ(buffer.Received(), interim + "HTTP");
    buffer.DropFront(interim.size());
    Read(buffer, "/1.1 200 OK", 5000);
    buffer.Reserve(1 << 16);
    Read(buffer, "\r\n", 10);
    EXPECT_EQ(buffer.Release(), "HTTP/1.1 200 OK\r\n");
}

struct GrowthCase {
    std::size_t capacity;
    std::size_t total;
    std::size_t least;
    std::size_t most;
};

// Doubling while the reply is small; past settings::kReplyDoublingBytes the room of
// kMaxReservedReplyBytes at once, then doubling again.
TEST(ReplyBuffer, GrowsByDoublingThenAtOnce) {
    constexpr std::size_t kStep = settings::kReplyDoublingBytes;
    constexpr std::size_t kAtOnce = settings::kMaxReservedReplyBytes;
    const GrowthCase cases[] = {
        {1000, 1001, 2000, 2 * 2000},
        {1000, 5000, 5000, 2 * 5000},
        {kStep / 2, kStep / 2 + 1, kStep, kStep + kStep / 2},
        {kStep, kStep + 1, kAtOnce, kAtOnce + kAtOnce / 2},
        {kAtOnce, kAtOnce + 1, 2 * kAtOnce, 3 * kAtOnce},
    };
    for (const GrowthCase& c : cases) {
        std::string text;
        text.reserve(c.capacity);
        GrowForReply(text, c.total);
        EXPECT_GE(text.capacity(), c.least) << c.capacity << " to " << c.total;
        EXPECT_LT(text.capacity(), c.most) << c.capacity << " to " << c.total;
    }
}

}  // namespace
}  // namespace emrclient
