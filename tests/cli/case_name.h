// SPDX-License-Identifier: Apache-2.0
// Names a parameterised test after its case's `name`.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace emrclient::testing {

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
        return test.param.name;
    }
};

}  // namespace emrclient::testing
