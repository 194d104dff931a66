// SPDX-License-Identifier: Apache-2.0
#include "check_settings.h"

#include <cstdlib>

#include "ca_file_probe.h"
#include "exit_status.h"
#include "log_probe.h"
#include "platform/ansi_code_page_setting.h"
#include "platform/call_log_setting.h"
#include "platform/standby_list_rule.h"
#include "platform/timeout_setting.h"
#include "platform/tls_setting.h"

namespace emrclient::cli {

namespace {

// Unset and empty alike mean "not set", as the library reads every variable.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// The UTF-16 units UTF-8 text takes: one below U+10000, two from there.
std::size_t Utf16Units(const std::string& utf8) {
    std::size_t units = 0;
    for (unsigned char byte : utf8) {
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

void ReadCodePage(CheckSettings& settings) {
    settings.codePageValue = Variable(settings::kAnsiCodePageVariable);
#ifdef _WIN32
    settings.codePageFromSystem = true;
#endif
    try {
        settings.codePage = CodePage::FromEnvironment();
    } catch (const CliError&) {
        // The library warns and works on in its default code page.
        settings.codePageUnknown = true;
        settings.codePage = CodePage(settings::kDefaultAnsiCodePage);
    }
    settings.codePageInForce = settings.codePage.displayName();
}

// The library decodes the value from its code page into 1024 UTF-16 units with the
// terminator; a longer value gives no standby servers.
void ReadStandbyServers(CheckSettings& settings) {
    settings.standbyValue = Variable(settings::kStandbyServerVariable);
    if (!settings.standbyValue) {
        return;
    }
    const std::size_t units = Utf16Units(settings.codePage.ToUtf8(*settings.standbyValue));
    if (units >= settings::kStandbyServerBufferUnits) {
        settings.standbyTooLong = true;
        return;
    }
    settings.standbyServers = settings::SplitStandbyEntries(*settings.standbyValue);
}

// The pins as bytes: a pin with a character beyond Latin-1, which the Windows library keeps as
// one that matches no key, is no digest in the ANSI code page either, and refuses the server
// all the same.
void ReadTls(CheckSettings& settings) {
    settings.tlsValue = Variable(settings::kTlsVariable);
    settings.tlsPolicy = settings::ParseTlsPolicy(settings.tlsValue.value_or(""));
    settings.tls.caFile = CaFileVariable();
    if (settings.tls.caFile) {
        settings.caFileText = CaFileText(*settings.tls.caFile);
        settings.caFileProblem = CaFileProblem(*settings.tls.caFile);
    }
    settings.pinValue = Variable(settings::kTlsPinVariable);
    if (settings.pinValue) {
        settings.tls.pins = settings::SplitTlsPins(*settings.pinValue);
    }
}

}  // namespace

CheckSettings ReadCheckSettings() {
    CheckSettings settings;
    ReadCodePage(settings);
    ReadStandbyServers(settings);
    settings.connectTimeoutValue = Variable(settings::kConnectTimeoutVariable);
    settings.connectTimeout =
        settings.connectTimeoutValue
            ? settings::ParseTimeoutSetting(*settings.connectTimeoutValue)
                  .value_or(std::chrono::milliseconds(settings::kConnectTimeout))
            : std::chrono::milliseconds(settings::kConnectTimeout);
    settings.receiveTimeoutValue = Variable(settings::kReceiveTimeoutVariable);
    if (settings.receiveTimeoutValue) {
        settings.receiveTimeout = settings::ParseTimeoutSetting(*settings.receiveTimeoutValue);
    }
    settings.log = Variable(settings::kCallLogVariable);
    if (settings.log && *settings.log != settings::kCallLogToStandardError) {
        settings.logProblem = LogFileProblem(*settings.log);
    }
    ReadTls(settings);
    return settings;
}

}  // namespace emrclient::cli
