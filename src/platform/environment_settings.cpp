// SPDX-License-Identifier: Apache-2.0
#include "platform/environment_settings.h"

#include <cstddef>
#include <cstdlib>
#include <limits>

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
