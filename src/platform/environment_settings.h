// SPDX-License-Identifier: Apache-2.0
// The library's settings as the environment gives them, each read the same way: through
// ReadEnvironmentVariable, an unset and an empty variable alike meaning "not set". Names and
// defaults are in platform/settings.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/timeout_setting.h"
#include "platform/tls_setting.h"
#include "platform/tls_stream.h"
#include "platform/wide_string.h"

namespace emrclient::platform {

// kAnsiCodePageVariable's bytes as written, or kDefaultAnsiCodePage; read on Linux, where it
// names the system ANSI code page (so it cannot be decoded with that code page).
std::string AnsiCodePageSetting();

// kStandbyServerVariable in UTF-16, decoded from the system ANSI code page; nothing when it is
// unset, empty, or does not fit kStandbyServerBufferUnits with its terminator.
std::optional<WideString> StandbyServerSetting();

// A time-out of seconds as the platform waits it (platform/timeout_setting.h).
using settings::TimeoutFromSeconds;

// A time-out setting: the variable's value through settings::ParseTimeoutSetting (a positive
// finite number of seconds, to its last character); nothing when the variable is unset, 0, or
// no such number. Both time-outs are read by it.
std::optional<std::chrono::milliseconds> TimeoutSetting(const char* variable);

// kReceiveTimeoutVariable through TimeoutSetting.
std::optional<std::chrono::milliseconds> ReceiveTimeout();

// kConnectTimeoutVariable through TimeoutSetting, or settings::kConnectTimeout when it is not
// set.
std::chrono::milliseconds ConnectTimeout();

// kCallTimeoutVariable through TimeoutSetting.
std::optional<std::chrono::milliseconds> CallTimeout();

// kCallLogVariable as the environment holds it: on Linux one unit for each byte (Latin-1),
// since a path is bytes and need not be text of any code page; on Windows the UTF-16 value.
// Nothing when it is unset or empty: the call log is off. One read of the environment, and
// nothing more when the variable is unset.
std::optional<WideString> CallLogSetting();

// kMaxReplyBytesVariable as a byte count: decimal digits only, to the last character, not 0;
// a number too large for a size_t gives the largest one. kMaxReplyBytes when it is unset or
// not such a number.
std::size_t MaxReplyBytes();

// kTlsVariable through settings::ParseTlsPolicy. A value it refuses is said once on standard
// error on Linux, as a code page is; the DLL writes nothing to a host's console, and the call
// log names the refusal on both systems.
settings::TlsPolicy TlsPolicySetting();

// kTlsCaFileVariable as CallLogSetting reads a path, and kTlsPinVariable through
// settings::SplitTlsPins: what one connection's server is checked against.
TlsSettings TlsSettingsNow();

}  // namespace emrclient::platform
