// SPDX-License-Identifier: Apache-2.0
// The stop sequence's table of hooks: one past its size is a programming error that stops the
// process, in every build, instead of leaving a pool's objects alive after Xerces-C is gone.
#include <gtest/gtest.h>

#include "platform/library_start.h"
#include "platform/settings.h"

namespace emrclient::platform {
namespace {

void Nothing() noexcept {}

TEST(StopHooksDeathTest, OneHookTooManyAborts) {
    EXPECT_DEATH(
        {
            for (std::size_t i = 0; i <= settings::kMaxStopHooks; ++i) {
                RegisterStopHook(&Nothing);
            }
        },
        "the stop hook table is full");
}

}  // namespace
}  // namespace emrclient::platform
