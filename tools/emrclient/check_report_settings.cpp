// SPDX-License-Identifier: Apache-2.0
#include <string>

#include "check_report.h"
#include "platform/ansi_code_page_setting.h"
#include "platform/call_log_setting.h"
#include "platform/standby_list_rule.h"
#include "platform/timeout_setting.h"
#include "platform/tls_setting.h"

namespace emrclient::cli {

namespace {

// Builds the settings half of the report as text: a padded line for a variable gives its name, the
// value in force and, in brackets, where that came from. SettingsText is the entry; it makes one
// Shown from the settings, hands it to the helpers and appends their text to a single string, TLS
// lines last. Values and problems arrive ready in CheckSettings, so the code here formats and
// reads neither environment nor files. Notes about a problem come after the lines they explain.
std::string SettingSource(const std::optional<std::string>& value, const Shown& shown) {
    return value ? "set to \"" + shown(*value) + "\"" : "unset";
}

// A standby server's scheme as the list names it; the library matched it without case.
std::string SchemeText(settings::StandbyScheme scheme) {
    // An entry that names neither scheme gives an empty string, so its host is printed bare.
    return scheme == settings::StandbyScheme::Https  ? std::string(settings::kHttpsScheme)
           : scheme == settings::StandbyScheme::Http ? std::string(settings::kHttpScheme)
                                                     : std::string();
}

void SettingLine(std::string& out, const char* variable, const std::string& inForce,
                 const std::string& source) {
    out += "  " + PadTo(variable, 28) + PadTo(inForce, 30) + "(" + source + ")\n";
}

std::string PolicyText(settings::TlsPolicy policy) {
    // There is no default case, so a compiler can warn when a policy is added without a text.
    // Invalid breaks out to the refusal below, which also catches a value outside the enum.
    switch (policy) {
        case settings::TlsPolicy::SchemeOnly:
            return "https:// servers only";
        case settings::TlsPolicy::Everywhere:
            return "every server";
        case settings::TlsPolicy::Invalid:
            break;
    }
    return "refused: no server is called";
}

// Each pin as the library compares it, one that is no digest flagged: it matches no key.
std::string PinsText(const CheckSettings& settings, const Shown& shown) {
    std::string pins;
    for (const std::string& pin : settings.tls.pins) {
        // The separator depends on pins being still empty, so the first pin gets none: a good pin
        // A and a malformed B give "A, B (not a digest)".
        pins += (pins.empty() ? "" : ", ") + shown(pin) +
                (settings::IsPinShaped(pin) ? "" : " (not a digest)");
    }
    return pins.empty() ? "any verified key" : pins;
}

// The TLS settings' lines, with a note for a CA file the library cannot use (every handshake
// then fails) and for a pin that matches no key.
std::string TlsSettingsText(const CheckSettings& settings, const Shown& shown) {
    std::string out;
    SettingLine(out, settings::kTlsVariable, PolicyText(settings.tlsPolicy),
                SettingSource(settings.tlsValue, shown));
    SettingLine(out, settings::kTlsCaFileVariable,
                settings.caFileText ? Printable(*settings.caFileText) : "none",
                !settings.caFileText     ? "unset"
                : settings.caFileProblem ? "set; " + Printable(*settings.caFileProblem)
                                         : "set; can be read");
    // With pins in the value column the source is a plain "set". A value that splits into no pins
    // is quoted instead, so the reader can see what was set although "any verified key" is in
    // force.
    SettingLine(out, settings::kTlsPinVariable, PinsText(settings, shown),
                settings.tls.pins.empty() ? SettingSource(settings.pinValue, shown) : "set");
    // ReadTls fills caFileProblem only after caFileText, so the text can be dereferenced here
    // without its own test.
    if (settings.caFileProblem) {
        out += "note: the library verifies no TLS server: " + Printable(*settings.caFileText) +
               ": " + Printable(*settings.caFileProblem) + "\n";
    }
    for (const std::string& pin : settings.tls.pins) {
        if (!settings::IsPinShaped(pin)) {
            out +=
                "note: a pin that is no base64 SHA-256 digest matches no key: " + shown(pin) + "\n";
        }
    }
    return out;
}

}  // namespace

std::string SettingsText(const CheckSettings& settings) {
    const Shown shown(settings);
    std::string out = "Settings as the library reads them:\n";
    // The system case is tested first because on Windows codePageValue may hold a value that has
    // no effect; quoting it as the source would mislead.
    SettingLine(
        out, settings::kAnsiCodePageVariable,
        settings.codePageInForce + (settings.codePageUnknown ? " (names no code page)" : ""),
        settings.codePageFromSystem ? "the system's ANSI code page"
        : settings.codePageValue ? "set to " + settings::QuotedSettingValue(*settings.codePageValue)
                                 : "unset");
    std::string standby;
    for (const settings::StandbyEntry<char>& server : settings.standbyServers) {
        standby += (standby.empty() ? "" : ", ") + SchemeText(server.scheme) + shown(server.host);
    }
    // An empty list has two causes. ReadStandbyServers returns before splitting when the value
    // takes 1024 or more UTF-16 units, so 1023 is the longest that yields servers.
    if (standby.empty()) {
        standby = settings.standbyTooLong ? "none (longer than 1023 characters)" : "none";
    }
    SettingLine(out, settings::kStandbyServerVariable, standby,
                SettingSource(settings.standbyValue, shown));
    SettingLine(out, settings::kConnectTimeoutVariable,
                FormatSeconds(settings.connectTimeout.count()) + " per attempt",
                SettingSource(settings.connectTimeoutValue, shown));
    // receiveTimeout is empty both when the variable is unset and when its value did not parse. In
    // the second case the line says "no limit" while the source still quotes the value.
    SettingLine(out, settings::kReceiveTimeoutVariable,
                settings.receiveTimeout
                    ? FormatSeconds(settings.receiveTimeout->count()) + " per read"
                    : "no limit (check waits 30 s)",
                SettingSource(settings.receiveTimeoutValue, shown));
    // Both chains test for a missing log first, since the later branches dereference it.
    SettingLine(out, settings::kCallLogVariable,
                !settings.log                                        ? "off"
                : *settings.log == settings::kCallLogToStandardError ? "standard error"
                                                                     : Printable(*settings.log),
                !settings.log ? "unset"
                : settings.logProblem
                    ? "set; cannot be opened for appending: " + Printable(*settings.logProblem)
                    : "set");
    if (settings.logProblem) {
        out += "note: the library writes no call log: " + Printable(*settings.log) + ": " +
               Printable(*settings.logProblem) + "\n";
    }
    return out + TlsSettingsText(settings, shown);
}

}  // namespace emrclient::cli
