// SPDX-License-Identifier: Apache-2.0
#include "soap/reply_buffer.h"

#include <gtest/gtest.h>

#include <string>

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
    buffer.Reserve(1 << 16);
    Read(buffer, "\r\n", 10);
    EXPECT_EQ(buffer.Release(), "HTTP/1.1 200 OK\r\n");
}

// Room left behind a short read is offered again as it is, not made anew.
TEST(ReplyBuffer, KeepsTheRoomLeftBehindAShortRead) {
    ReplyBuffer buffer;
    buffer.Reserve(1000);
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

}  // namespace
}  // namespace emrclient
