// SPDX-License-Identifier: Apache-2.0
#include "exports/export_frame.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "support/host_buffer.h"

namespace emrclient {
namespace {

using testing::HostBuffer;

// Tests the layer between an exported call and its host: what the host gets when the code behind
// an export throws. RunExport runs a callable and turns whatever it throws into the return code 0;
// the FailureReport value decides whether a text also goes into the host's buffer. CCommException
// supplies that text, and CopyResult is checked separately for plain results.
TEST(CCommException, Messages) {
    CCommException failure(u"abc");
    EXPECT_EQ(WideString(failure.GetErrorMessageW()), u"abc");
    EXPECT_STREQ(failure.GetErrorMessageA(), "abc");
    CCommException copy = failure;
    EXPECT_EQ(WideString(copy.GetErrorMessageW()), u"abc");
    // The thread's code page is the system's (936) in the C locale.
    CCommException chinese(u"错误");
    EXPECT_STREQ(chinese.GetErrorMessageA(), "\xB4\xED\xCE\xF3");
}

TEST(CCommException, CaughtAsStandardException) {
    try {
        throw CCommException(u"x");
    } catch (const std::exception& e) {
        // The pointer form of dynamic_cast gives null for another type, so a wrong exception shows
        // up as a failed expectation and not as a second throw.
        EXPECT_NE(dynamic_cast<const CCommException*>(&e), nullptr);
    }
}

struct FrameCase {
    const char* name;
    FailureReport report;
    void (*fail)();
    std::string written;  // empty: untouched
};

TEST(RunExport, FailureTable) {
    const FrameCase cases[] = {
        {"message", FailureReport::MessageInBuffer, [] { throw CCommException(u"错误"); },
         "\xB4\xED\xCE\xF3"},
        {"empty message", FailureReport::MessageInBuffer, [] { throw CCommException(u""); },
         std::string(1, '\0')},
        {"allocation", FailureReport::MessageInBuffer, [] { throw std::bad_alloc(); },
         "\xCE\xB4\xD6\xAA\xB4\xED\xCE\xF3"},
        {"not even an exception class", FailureReport::MessageInBuffer, [] { throw 42; },
         "\xCE\xB4\xD6\xAA\xB4\xED\xCE\xF3"},
        {"silent message", FailureReport::Silent, [] { throw CCommException(u"x"); }, ""},
        {"silent other", FailureReport::Silent, [] { throw std::runtime_error("x"); }, ""},
    };
    for (const FrameCase& c : cases) {
        HostBuffer buffer;
        EXPECT_EQ(RunExport(buffer.data(), c.report,
                            [&]() -> std::int32_t {
                                // Every fail function throws, so the 1 is never returned; a result
                                // of 0 can only come from RunExport handling the exception.
                                c.fail();
                                return 1;
                            }),
                  0)
            << c.name;
        // An empty text written to the buffer and a buffer left alone are different outcomes, yet
        // both would be "" in the table. A string holding one zero byte therefore stands for
        // "empty text written", and "" for "untouched".
        if (c.written.empty()) {
            EXPECT_TRUE(buffer.Untouched()) << c.name;
        } else if (c.written == std::string(1, '\0')) {
            EXPECT_TRUE(buffer.Holds("")) << c.name;
        } else {
            EXPECT_TRUE(buffer.Holds(c.written)) << c.name;
        }
    }
}

TEST(CopyResult, WritesExactlyTheTextAndOneZero) {
    HostBuffer buffer;
    CopyResult(buffer.data(), "abc");
    EXPECT_TRUE(buffer.Holds("abc"));
    HostBuffer empty;
    CopyResult(empty.data(), "");
    EXPECT_TRUE(empty.Holds(""));
}

}  // namespace
}  // namespace emrclient
