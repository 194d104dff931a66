// SPDX-License-Identifier: Apache-2.0
// The time-out settings, their defaults, and the one rule that turns a value into a wait.
//
// This header is shared on purpose with the command-line host, whose `check` prints the
// time-outs in force: it must read a value exactly as the library does, or it would show the
// support desk a wait the library does not use. So it stays header-only and depends on the
// standard library alone.
//
//   "5" -> 5000 ms    "0.25" -> 250 ms    "1e-9" -> 1 ms    "1e300" -> kLongestTimeout
//   "0", "-3", "5s", "5 ", "inf", "nan" -> not set
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace emrclient::settings {

// Environment, opt-in: seconds a single read of a reply may wait. Unset or 0: no limit.
inline constexpr const char* kReceiveTimeoutVariable = "SOAPCLIENT_RECEIVE_TIMEOUT";
// Environment, opt-in: seconds each connection attempt may take, to the endpoint and to
// every standby server. Unset or 0: kConnectTimeout.
inline constexpr const char* kConnectTimeoutVariable = "SOAPCLIENT_CONNECT_TIMEOUT";
// Each connection attempt when kConnectTimeoutVariable is not set.
inline constexpr std::chrono::seconds kConnectTimeout{30};
// Environment, opt-in: seconds one web-service call may take in all, from its first connection
// attempt to the reply's last byte; no attempt and no read waits past it. The receive time-out
// bounds each read alone, so a server that sends a byte at a time holds a call for as long as
// its reply is long. Unset or 0: no limit.
inline constexpr const char* kCallTimeoutVariable = "SOAPCLIENT_CALL_TIMEOUT";

// A time-out setting becomes whole milliseconds, the unit poll(2) waits in: the nearest one,
// but never less than kShortestTimeout, since a wait of zero would fail every read at once.
// poll takes at most INT_MAX milliseconds (24.8 days) and ACE hands it the count cut to an
// int, so a longer setting used to wrap around to no wait or to waiting for ever; it gets
// kLongestTimeout instead, the longest wait there is (the administrator asked for a very
// long one). Windows' select takes this much as well, so the rule is the same there.
inline constexpr std::chrono::milliseconds kShortestTimeout{1};
inline constexpr std::chrono::milliseconds kLongestTimeout{INT32_MAX};

// A time-out of seconds as the platform waits it: the nearest whole millisecond, within
// kShortestTimeout and kLongestTimeout. For a positive number.
inline std::chrono::milliseconds TimeoutFromSeconds(double seconds) {
    // Compared before the product is rounded: a larger one has no long long to round to.
    const double milliseconds = seconds * 1000;
    if (!(milliseconds < static_cast<double>(kLongestTimeout.count()))) {
        return kLongestTimeout;
    }
    return std::max(std::chrono::milliseconds(std::llround(milliseconds)), kShortestTimeout);
}

// A time-out setting's value: a positive finite number of seconds as strtod reads it, to its
// last character, through TimeoutFromSeconds; nothing for 0 or anything else.
inline std::optional<std::chrono::milliseconds> ParseTimeoutSetting(const std::string& value) {
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    return TimeoutFromSeconds(seconds);
}

}  // namespace emrclient::settings
