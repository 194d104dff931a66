#include "platform/environment_settings.h"

#include <gtest/gtest.h>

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

struct TimeoutCase {
    const char* value;
    std::optional<double> seconds;
};

class ReceiveTimeoutSetting : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(ReceiveTimeoutSetting, ReadsAPositiveFiniteNumberToItsLastCharacter) {
    ScopedEnvironment variable(settings::kReceiveTimeoutVariable, GetParam().value);
    EXPECT_EQ(ReceiveTimeoutSeconds(), GetParam().seconds) << "value \"" << GetParam().value << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReceiveTimeoutSetting,
    ::testing::Values(TimeoutCase{"", std::nullopt}, TimeoutCase{"5", 5.0},
                      TimeoutCase{"0.25", 0.25}, TimeoutCase{"1e1", 10.0},
                      TimeoutCase{"0", std::nullopt}, TimeoutCase{"-3", std::nullopt},
                      TimeoutCase{"5s", std::nullopt}, TimeoutCase{"5 ", std::nullopt},
                      TimeoutCase{"inf", std::nullopt}, TimeoutCase{"nan", std::nullopt},
                      TimeoutCase{"fast", std::nullopt}));

TEST(ReceiveTimeoutSetting, UnsetMeansNone) {
    ScopedEnvironment variable(settings::kReceiveTimeoutVariable, "7");
    ::unsetenv(settings::kReceiveTimeoutVariable);
    EXPECT_EQ(ReceiveTimeoutSeconds(), std::nullopt);
}

TEST(AnsiCodePageSetting, GivesTheVariablesBytesExactly) {
    // Bytes above 0x7F must come back unchanged: the value names the code page, so it cannot be
    // decoded with one.
    const std::string value = "x-\xE9\xFF-936";
    ScopedEnvironment variable(settings::kAnsiCodePageVariable, value);
    EXPECT_EQ(AnsiCodePageSetting(), value);
}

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

constexpr std::size_t kDefaultBound = settings::kMaxReplyBytes;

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
    EXPECT_EQ(MaxReplyBytes(), std::size_t{256} << 20);
}

}  // namespace
}  // namespace emrclient::platform
