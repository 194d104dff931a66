// SPDX-License-Identifier: Apache-2.0
#include "platform/environment_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ansi_code_page_setting.h"
#include "platform/settings.h"
#include "support/scoped_environment.h"

namespace emrclient::platform {
namespace {

using testing::ScopedEnvironment;

using std::chrono::milliseconds;

// Checks how text in environment variables becomes the time-outs, the ANSI code page and the bound
// on a reply's size. Tables pair a raw value with the expected setting, and each parameterised
// test puts the value in the environment for its own scope before it calls the reader. Unusable
// text is expected to give the same result as an unset variable, so the tables hold many near
// misses. The tests change the environment of the whole process, so they must not run on parallel
// threads. In the time-out table an empty optional means that the value sets no limit.
struct TimeoutCase {
    const char* value;
    std::optional<milliseconds> timeout;
};

class TimeoutSettings : public ::testing::TestWithParam<TimeoutCase> {};

// One rule reads both time-outs; a value that sets no receive time-out (no limit) leaves the
// connect time-out at its 30 seconds.
TEST_P(TimeoutSettings, ReadAPositiveFiniteNumberToItsLastCharacter) {
    ScopedEnvironment receive(settings::kReceiveTimeoutVariable, GetParam().value);
    ScopedEnvironment connect(settings::kConnectTimeoutVariable, GetParam().value);
    EXPECT_EQ(ReceiveTimeout(), GetParam().timeout) << "value \"" << GetParam().value << '"';
    // The value "5" gives 5000 ms for both time-outs, while "0" gives no receive limit and 30000
    // ms to connect.
    EXPECT_EQ(ConnectTimeout(), GetParam().timeout.value_or(milliseconds(30000)))
        << "value \"" << GetParam().value << '"';
    // The parser alone must agree with the reader, so the environment lookup adds no rule of its
    // own.
    EXPECT_EQ(settings::ParseTimeoutSetting(GetParam().value), GetParam().timeout);
}

// The longest wait the platform takes, 2147483.647 seconds; beyond it a setting once wrapped
// around, to waiting for ever from 2147483.648 and to no wait at all at 4294967.296.
constexpr milliseconds kLongest{2147483647};

// Text that is not wholly a number, such as "5s" or "5 ", is refused rather than read up to the
// bad character. 1e300 is finite and comes down to the longest wait, but "inf" counts as no
// setting. 1e-9 seconds would round to 0 ms and is raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Values, TimeoutSettings,
    ::testing::Values(TimeoutCase{"", std::nullopt}, TimeoutCase{"5", milliseconds(5000)},
                      TimeoutCase{"0.25", milliseconds(250)}, TimeoutCase{"0.3", milliseconds(300)},
                      TimeoutCase{"1e1", milliseconds(10000)}, TimeoutCase{"0", std::nullopt},
                      TimeoutCase{"-3", std::nullopt}, TimeoutCase{"5s", std::nullopt},
                      TimeoutCase{"5 ", std::nullopt}, TimeoutCase{"inf", std::nullopt},
                      TimeoutCase{"nan", std::nullopt}, TimeoutCase{"fast", std::nullopt},
                      TimeoutCase{"2147483.647", kLongest}, TimeoutCase{"2147483.648", kLongest},
                      TimeoutCase{"4294967.296", kLongest}, TimeoutCase{"1e300", kLongest},
                      TimeoutCase{"1e-9", milliseconds(1)}));

// This plain test can share the suite's name because the parameterised ones are registered with
// the prefix "Values/".
TEST(TimeoutSettings, UnsetMeansNoReceiveLimitAnd30SecondsToConnect) {
    // Both variables hold 7 before they are removed, so a reader that kept an earlier value would
    // give 7000 ms and fail.
    ScopedEnvironment receive(settings::kReceiveTimeoutVariable, "7");
    ScopedEnvironment connect(settings::kConnectTimeoutVariable, "7");
    ::unsetenv(settings::kReceiveTimeoutVariable);
    ::unsetenv(settings::kConnectTimeoutVariable);
    EXPECT_EQ(ReceiveTimeout(), std::nullopt);
    EXPECT_EQ(ConnectTimeout(), milliseconds(30000));
}

// Every time-out setting is read by TimeoutSetting, whatever its variable.
TEST(TimeoutSetting, ReadsTheVariableItIsGiven) {
    ScopedEnvironment variable("EMRCLIENT_TEST_TIMEOUT", "1.5");
    EXPECT_EQ(TimeoutSetting("EMRCLIENT_TEST_TIMEOUT"), milliseconds(1500));
    // An unset variable gives no value at all here; the 30 seconds belong to ConnectTimeout.
    EXPECT_EQ(TimeoutSetting("EMRCLIENT_TEST_TIMEOUT_UNSET"), std::nullopt);
}

// The input is already a number, so a time-out always results and needs no optional.
struct SecondsCase {
    double seconds;
    milliseconds timeout;
};

class TimeoutFromSecondsCase : public ::testing::TestWithParam<SecondsCase> {};

// The nearest whole millisecond, never below one and never beyond the longest wait.
TEST_P(TimeoutFromSecondsCase, GivesTheNearestMillisecondWithinTheRange) {
    EXPECT_EQ(TimeoutFromSeconds(GetParam().seconds), GetParam().timeout)
        << "seconds " << GetParam().seconds;
}

// 0.0004 s is 0.4 ms, which rounds to 0 and is raised to 1. 0.0015 s is 1.5 ms and goes up to 2,
// where cutting off the fraction would give 1. 2147483.646 s lies one millisecond under the limit
// and must stay exact.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, TimeoutFromSecondsCase,
    ::testing::Values(SecondsCase{2147483.647, kLongest},
                      SecondsCase{2147483.646, milliseconds(2147483646)},
                      SecondsCase{2147483.648, kLongest}, SecondsCase{4294967.295, kLongest},
                      SecondsCase{4294967.296, kLongest}, SecondsCase{1e300, kLongest},
                      SecondsCase{1e-9, milliseconds(1)}, SecondsCase{4.9e-324, milliseconds(1)},
                      SecondsCase{0.0004, milliseconds(1)}, SecondsCase{0.0015, milliseconds(2)},
                      SecondsCase{0.3, milliseconds(300)}, SecondsCase{1.0, milliseconds(1000)}));

TEST(AnsiCodePageSetting, GivesTheVariablesBytesExactly) {
    // Bytes above 0x7F must come back unchanged: the value names the code page, so it cannot be
    // decoded with one.
    const std::string value = "x-\xE9\xFF-936";
    ScopedEnvironment variable(settings::kAnsiCodePageVariable, value);
    EXPECT_EQ(AnsiCodePageSetting(), value);
}

// The variable first exists without characters and then does not exist, two states that getenv
// reports differently but that must give the same default.
TEST(AnsiCodePageSetting, EmptyOrUnsetMeansTheDefault) {
    ScopedEnvironment variable(settings::kAnsiCodePageVariable, "");
    EXPECT_EQ(AnsiCodePageSetting(), settings::kDefaultAnsiCodePage);
    ::unsetenv(settings::kAnsiCodePageVariable);
    EXPECT_EQ(AnsiCodePageSetting(), settings::kDefaultAnsiCodePage);
}

struct ReplyBoundCase {
    const char* value;
    std::size_t bytes;
};

class MaxReplyBytesSetting : public ::testing::TestWithParam<ReplyBoundCase> {};

TEST_P(MaxReplyBytesSetting, ReadsDecimalDigitsOnlyOrGivesTheDefault) {
    ScopedEnvironment variable(settings::kMaxReplyBytesVariable, GetParam().value);
    EXPECT_EQ(MaxReplyBytes(), GetParam().bytes) << "value \"" << GetParam().value << '"';
}

// Rows for refused text follow the setting's own constant, so a new default does not touch the
// table.
constexpr std::size_t kDefaultBound = settings::kMaxReplyBytes;

// A leading zero does not mean octal: "01073741824" is 1073741824. Digits too large for the type
// stop at SIZE_MAX instead of wrapping. Zero in any length gives the default, not a bound of
// nothing. "+5" and " 5" are refused although strtoull would take them.
INSTANTIATE_TEST_SUITE_P(
    Values, MaxReplyBytesSetting,
    ::testing::Values(ReplyBoundCase{"", kDefaultBound}, ReplyBoundCase{"1", 1},
                      ReplyBoundCase{"65536", 65536}, ReplyBoundCase{"01073741824", 1073741824},
                      ReplyBoundCase{"99999999999999999999999", SIZE_MAX},
                      ReplyBoundCase{"0", kDefaultBound}, ReplyBoundCase{"000", kDefaultBound},
                      ReplyBoundCase{"-5", kDefaultBound}, ReplyBoundCase{"+5", kDefaultBound},
                      ReplyBoundCase{" 5", kDefaultBound}, ReplyBoundCase{"5 ", kDefaultBound},
                      ReplyBoundCase{"5M", kDefaultBound}, ReplyBoundCase{"1e6", kDefaultBound},
                      ReplyBoundCase{"lots", kDefaultBound}));

TEST(MaxReplyBytesSetting, UnsetMeansTheDefaultOf256MiB) {
    ScopedEnvironment variable(settings::kMaxReplyBytesVariable, "7");
    ::unsetenv(settings::kMaxReplyBytesVariable);
    // The default is written out here as 268435456 bytes, so changing the constant fails this
    // test.
    EXPECT_EQ(MaxReplyBytes(), std::size_t{256} << 20);
}

}  // namespace
}  // namespace emrclient::platform
