// SPDX-License-Identifier: Apache-2.0
#include "soap/interim_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace emrclient {
namespace {

struct StatusCase {
    // Header lines without the closing blank line; some rows also lack the line end, or have a
    // bare \n.
    std::string headerBlock;
    bool interim;
};

// The rejected rows each break one part of the rule: 1000 has a digit too many, 10 one too few,
// two spaces or a line break come before the code, or the version prefix is lower case, missing or
// not at the start. The row with X-Status shows that a 1xx status in a later line does not count.
TEST(InterimReply, OnlyA1xxStatusCodeOfThreeDigitsIsInterim) {
    const std::vector<StatusCase> cases = {
        {"HTTP/1.1 100 Continue\r\n", true},
        {"HTTP/1.1 102 Processing\r\n", true},
        {"HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n", true},
        {"HTTP/1.0 199 Whatever\r\n", true},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n", true},
        {"HTTP/1.1 100\r\n", true},
        {"HTTP/1.1 100\n", true},
        {"HTTP/1.1 100", true},
        {"HTTP/1.1 200 OK\r\n", false},
        {"HTTP/1.1 500 Internal Server Error\r\n", false},
        {"HTTP/1.1 1000 Continue\r\n", false},
        {"HTTP/1.1 10 Continue\r\n", false},
        {"HTTP/1.1 1x0 Continue\r\n", false},
        {"HTTP/1.1  100 Continue\r\n", false},
        {"http/1.1 100 Continue\r\n", false},
        {"100 Continue\r\n", false},
        {"XHTTP/1.1 100 Continue\r\n", false},
        {"HTTP/1.1\r\n100 Continue\r\n", false},
        {"HTTP/1.1 200 OK\r\nX-Status: HTTP/1.1 100 Continue\r\n", false},
        {"", false},
    };
    for (const StatusCase& c : cases) {
        // The block is printed on failure to identify the row, and EXPECT lets the remaining rows
        // run.
        EXPECT_EQ(HeaderBlockIsInterim(c.headerBlock), c.interim) << c.headerBlock;
    }
}

}  // namespace
}  // namespace emrclient
