// SPDX-License-Identifier: Apache-2.0
// Small helpers shared by the exchange and client tests.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/wide_string.h"
#include "soap/comm_exception.h"
#include "support/scoped_environment.h"

namespace emrclient::testing {

inline constexpr std::chrono::milliseconds kWaitLimit{10000};

// ASCII to UTF-16, for addresses and paths.
inline WideString Wide(const std::string& ascii) {
    return WideString(ascii.begin(), ascii.end());
}

// The message of the CCommException that call throws; "(no exception)" when it returns.
template <typename Call>
WideString MessageOf(Call call) {
    try {
        call();
    } catch (const CCommException& e) {
        return e.message();
    }
    return u"(no exception)";
}

}  // namespace emrclient::testing
