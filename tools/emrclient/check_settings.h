// SPDX-License-Identifier: Apache-2.0
// The library's settings as `emrclient check` shows them: read from the environment by the
// library's own rules (the shared headers under src/platform), so the support desk sees what
// the library will do, not what the variables say.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "code_page.h"
#include "platform/standby_list_rule.h"
#include "platform/tls_setting.h"
#include "platform/tls_stream.h"

namespace emrclient::cli {

struct CheckSettings {
    // SOAPCLIENT_ANSI_CODEPAGE: the value as set (nothing when unset), and the code page the
    // library works in; a value that names none leaves the default, as the library does.
    std::optional<std::string> codePageValue;
    std::string codePageInForce;
    bool codePageUnknown = false;
    // Windows: the DLL works in the system's ANSI code page and does not read the variable.
    bool codePageFromSystem = false;
    CodePage codePage{"936"};

    // SOAPCLIENT_STANDBY_SERVER: the servers as the library would read them, host names in
    // the library's code page with the scheme each names, and the value as set.
    std::optional<std::string> standbyValue;
    std::vector<settings::StandbyEntry<char>> standbyServers;
    bool standbyTooLong = false;

    // SOAPCLIENT_CONNECT_TIMEOUT and SOAPCLIENT_RECEIVE_TIMEOUT: the waits in force.
    std::optional<std::string> connectTimeoutValue;
    std::chrono::milliseconds connectTimeout{0};
    std::optional<std::string> receiveTimeoutValue;
    std::optional<std::chrono::milliseconds> receiveTimeout;

    // SOAPCLIENT_LOG: the file, "-" for standard error, nothing when off.
    std::optional<std::string> log;
    // Why the library cannot append to that file (log_probe.h); nothing when it can.
    std::optional<std::string> logProblem;

    // SOAPCLIENT_TLS: the value as set, and the policy it gives.
    std::optional<std::string> tlsValue;
    settings::TlsPolicy tlsPolicy = settings::TlsPolicy::SchemeOnly;
    // SOAPCLIENT_TLS_CA_FILE and SOAPCLIENT_TLS_PIN as the library hands them to a handshake.
    platform::TlsSettings tls;
    // The CA file's name for the report (ca_file_probe.h), and why the library takes no roots
    // from it; nothing when it does.
    std::optional<std::string> caFileText;
    std::optional<std::string> caFileProblem;
    std::optional<std::string> pinValue;
};

CheckSettings ReadCheckSettings();

}  // namespace emrclient::cli
