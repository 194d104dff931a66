// SPDX-License-Identifier: Apache-2.0
// Where a time-out setting becomes the wait ACE gives the system: poll(2) on Linux takes the
// value's whole milliseconds cut to an int, select on Windows its seconds as a long.
#include <ace/Time_Value.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>

#include "platform/environment_settings.h"
#include "soap/connection.h"

namespace emrclient {
namespace {

struct WaitCase {
    double seconds;
    int pollMilliseconds;  // what poll(2) is given
};

class AceTimeoutCase : public ::testing::TestWithParam<WaitCase> {};

TEST_P(AceTimeoutCase, ReachesTheSystemAsAWaitOfTheSettingWithinItsRange) {
    const ACE_Time_Value wait = AceTimeout(platform::TimeoutFromSeconds(GetParam().seconds));
    // ACE's own poll wrapper: int (timeout->msec ()).
    EXPECT_EQ(static_cast<int>(wait.msec()), GetParam().pollMilliseconds)
        << "seconds " << GetParam().seconds;
    const timeval selectWait = wait;
    EXPECT_LE(selectWait.tv_sec, INT32_MAX);
    EXPECT_EQ(static_cast<long long>(selectWait.tv_sec) * 1000 + selectWait.tv_usec / 1000,
              GetParam().pollMilliseconds);
    EXPECT_EQ(selectWait.tv_usec % 1000, 0);
}

// Beyond 2147483.647 seconds the wait once wrapped to a negative int (poll waits for ever)
// and at 4294967.296 to 0 (every read fails at once); 1e-9 once became no wait at all.
INSTANTIATE_TEST_SUITE_P(Boundaries, AceTimeoutCase,
                         ::testing::Values(WaitCase{2147483.647, INT_MAX},
                                           WaitCase{2147483.648, INT_MAX},
                                           WaitCase{4294967.295, INT_MAX},
                                           WaitCase{4294967.296, INT_MAX}, WaitCase{1e300, INT_MAX},
                                           WaitCase{1e-9, 1}, WaitCase{0.3, 300},
                                           WaitCase{86400.5, 86400500}));

}  // namespace
}  // namespace emrclient
