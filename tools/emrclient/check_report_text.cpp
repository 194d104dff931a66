// SPDX-License-Identifier: Apache-2.0
#include <string>

#include "check_report.h"
#include "platform/ansi_code_page_setting.h"
#include "platform/call_log_setting.h"
#include "platform/standby_list_rule.h"
#include "platform/timeout_setting.h"

namespace emrclient::cli {

namespace {

std::string SettingSource(const std::optional<std::string>& value, const Shown& shown) {
    return value ? "set to \"" + shown(*value) + "\"" : "unset";
}

void SettingLine(std::string& out, const char* variable, const std::string& inForce,
                 const std::string& source) {
    out += "  " + PadTo(variable, 28) + PadTo(inForce, 30) + "(" + source + ")\n";
}

std::string SettingsText(const CheckSettings& settings) {
    const Shown shown(settings);
    std::string out = "Settings as the library reads them:\n";
    SettingLine(
        out, settings::kAnsiCodePageVariable,
        settings.codePageInForce + (settings.codePageUnknown ? " (names no code page)" : ""),
        settings.codePageFromSystem ? "the system's ANSI code page"
        : settings.codePageValue ? "set to " + settings::QuotedSettingValue(*settings.codePageValue)
                                 : "unset");
    std::string standby;
    for (const std::string& server : settings.standbyServers) {
        standby += (standby.empty() ? "" : ", ") + shown(server);
    }
    if (standby.empty()) {
        standby = settings.standbyTooLong ? "none (longer than 1023 characters)" : "none";
    }
    SettingLine(out, settings::kStandbyServerVariable, standby,
                SettingSource(settings.standbyValue, shown));
    SettingLine(out, settings::kConnectTimeoutVariable,
                FormatSeconds(settings.connectTimeout.count()) + " per attempt",
                SettingSource(settings.connectTimeoutValue, shown));
    SettingLine(out, settings::kReceiveTimeoutVariable,
                settings.receiveTimeout
                    ? FormatSeconds(settings.receiveTimeout->count()) + " per read"
                    : "no limit (check waits 30 s)",
                SettingSource(settings.receiveTimeoutValue, shown));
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
    return out;
}

void StepLine(std::string& out, const std::string& step, const std::string& subject,
              const std::string& result, double milliseconds) {
    out += "    " + PadTo(step, 9) + PadTo(subject, 54) + PadTo(result, 26) +
           FormatMilliseconds(milliseconds) + "\n";
}

std::string ServerReport(const ServerProbe& probe, const Shown& shown) {
    std::string out = "  " + probe.role + " " + shown(probe.endpoint.host) + ":" +
                      std::to_string(probe.endpoint.port) + "\n";
    const Resolution& resolution = probe.resolution;
    StepLine(out, "resolve", shown(probe.endpoint.host),
             resolution.resolved ? resolution.address : "not resolved: " + resolution.error,
             resolution.ms);
    if (probe.connect) {
        StepLine(out, "connect", resolution.address + ":" + std::to_string(probe.endpoint.port),
                 probe.connect->connected ? "connected" : probe.connect->error, probe.connect->ms);
    }
    for (const ServiceProbe& service : probe.services) {
        const std::string result = service.connect           ? "connect: " + service.connect->error
                                   : service.get.status != 0 ? Printable(service.get.statusLine)
                                                             : service.get.error;
        StepLine(out, "GET", service.target, result,
                 service.connect ? service.connect->ms : service.get.ms);
    }
    out += probe.servesEverything   ? "    serves every record service\n"
           : probe.services.empty() ? "    cannot be reached\n"
                                    : "    does not serve every record service\n";
    return out;
}

}  // namespace

std::string ReportText(const CheckSettings& settings, const std::vector<ServerProbe>& probes) {
    const Shown shown(settings);
    std::string out = SettingsText(settings) + "\nServers in the order the library tries them:\n";
    for (const ServerProbe& probe : probes) {
        out += ServerReport(probe, shown);
    }
    const ServerProbe* serving = Serving(probes);
    out += "\n";
    if (serving == nullptr) {
        out += "check: neither the endpoint nor a standby server serves every record service\n";
    } else {
        out += "check: " + std::string(serving == &probes.front() ? "the " : "") + serving->role +
               " (" + shown(serving->endpoint.host) + ") serves every record service\n";
    }
    // The library turns to a standby server only when a connection fails.
    const ServerProbe& endpoint = probes.front();
    if (serving != &endpoint && endpoint.connect && endpoint.connect->connected) {
        out +=
            "note: the endpoint accepts connections, so the library does not turn to a "
            "standby server\n";
    }
    return out;
}

}  // namespace emrclient::cli
