// SPDX-License-Identifier: Apache-2.0
#include "platform/environment_settings.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/code_page.h"
#include "platform/environment.h"
#include "platform/settings.h"

namespace emrclient::platform {

namespace {

// Windows limits an environment variable to 32,767 characters; no setting of the library
// comes near it.
constexpr std::size_t kSettingUnits = 32768;

// The variable as it stands: Latin-1 decodes every byte to the unit of the same value (Linux);
// Windows reads its UTF-16 environment and takes no code page.
std::optional<WideString> RawSetting(const char* name) {
#ifdef _WIN32
    const CodePage latin1{28591};
#else
    const CodePage latin1{"ISO-8859-1"};
#endif
    return ReadEnvironmentVariable(name, kSettingUnits, latin1);
}

// Latin-1 decodes every byte to the unit of the same value, so the setting's bytes come back
// exactly as the environment holds them (Linux). Windows reads its UTF-16 environment; a unit
// beyond Latin-1 belongs to no number or charset name, so such a value counts as unset.
std::optional<std::string> NarrowSetting(const char* name) {
    std::optional<WideString> value = RawSetting(name);
    if (!value) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(value->size());
    for (char16_t unit : *value) {
        if (unit > 0xFF) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(unit));
    }
    return bytes;
}

}  // namespace

std::string AnsiCodePageSetting() {
    return NarrowSetting(settings::kAnsiCodePageVariable).value_or(settings::kDefaultAnsiCodePage);
}

std::optional<WideString> StandbyServerSetting() {
    return ReadEnvironmentVariable(settings::kStandbyServerVariable,
                                   settings::kStandbyServerBufferUnits, SystemAnsiCodePage());
}

std::optional<std::chrono::milliseconds> TimeoutSetting(const char* variable) {
    std::optional<std::string> value = NarrowSetting(variable);
    if (!value) {
        return std::nullopt;
    }
    return settings::ParseTimeoutSetting(*value);
}

std::optional<std::chrono::milliseconds> ReceiveTimeout() {
    return TimeoutSetting(settings::kReceiveTimeoutVariable);
}

std::chrono::milliseconds ConnectTimeout() {
    return TimeoutSetting(settings::kConnectTimeoutVariable)
        .value_or(std::chrono::milliseconds(settings::kConnectTimeout));
}

std::optional<std::chrono::milliseconds> CallTimeout() {
    return TimeoutSetting(settings::kCallTimeoutVariable);
}

std::optional<WideString> CallLogSetting() {
    return RawSetting(settings::kCallLogVariable);
}

settings::TlsPolicy TlsPolicySetting() {
    const std::optional<WideString> raw = RawSetting(settings::kTlsVariable);
    if (!raw) {
        return settings::TlsPolicy::SchemeOnly;
    }
    // A unit beyond Latin-1 is neither 0 nor 1.
    const std::optional<std::string> value = NarrowSetting(settings::kTlsVariable);
    const settings::TlsPolicy policy =
        value ? settings::ParseTlsPolicy(*value) : settings::TlsPolicy::Invalid;
#ifndef _WIN32
    static std::atomic<bool> warned{false};
    if (policy == settings::TlsPolicy::Invalid && !warned.exchange(true)) {
        const std::string line = std::string("emrclient: ") + settings::kTlsVariable +
                                 " must be 0 or 1; no server is called until it is\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    }
#endif
    return policy;
}

TlsSettings TlsSettingsNow() {
    TlsSettings tls;
    tls.caFile = RawSetting(settings::kTlsCaFileVariable);
    if (const std::optional<std::string> pins = NarrowSetting(settings::kTlsPinVariable)) {
        tls.pins = settings::SplitTlsPins(*pins);
    } else if (RawSetting(settings::kTlsPinVariable)) {
        // A pin with a character no digest has matches no key.
        tls.pins.emplace_back("?");
    }
    return tls;
}

std::size_t MaxReplyBytes() {
    std::optional<std::string> value = NarrowSetting(settings::kMaxReplyBytesVariable);
    if (!value) {
        return settings::kMaxReplyBytes;
    }
    constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
    std::size_t bytes = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') {
            return settings::kMaxReplyBytes;
        }
        const auto digit = static_cast<std::size_t>(c - '0');
        // A number past what a size_t holds asks for more than can be held: it gets the most.
        bytes = bytes > (kLargest - digit) / 10 ? kLargest : bytes * 10 + digit;
    }
    return bytes == 0 ? settings::kMaxReplyBytes : bytes;
}

}  // namespace emrclient::platform
