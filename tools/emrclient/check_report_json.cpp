// SPDX-License-Identifier: Apache-2.0
#include <cstdio>
#include <string>

#include "check_report.h"
#include "json_value.h"

namespace emrclient::cli {

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string OptionalText(const std::optional<std::string>& text) {
    return text ? JsonQuoted(*text) : "null";
}

std::string SettingsJson(const CheckSettings& settings, const Shown& shown) {
    std::string standby = "[";
    for (const std::string& server : settings.standbyServers) {
        standby += (standby.size() > 1 ? "," : "") + JsonQuoted(shown(server));
    }
    return "{\"code_page\":" + JsonQuoted(settings.codePageInForce) +
           ",\"code_page_known\":" + (settings.codePageUnknown ? "false" : "true") +
           ",\"standby_servers\":" + standby + "]" +
           ",\"connect_timeout_ms\":" + std::to_string(settings.connectTimeout.count()) +
           ",\"receive_timeout_ms\":" +
           (settings.receiveTimeout ? std::to_string(settings.receiveTimeout->count())
                                    : std::string("null")) +
           ",\"log\":" +
           OptionalText(settings.log ? std::optional(Printable(*settings.log)) : std::nullopt) +
           ",\"log_error\":" + OptionalText(settings.logProblem) + "}";
}

std::string ServerJson(const ServerProbe& probe, const Shown& shown) {
    const Resolution& resolution = probe.resolution;
    std::string out =
        "{\"role\":" + JsonQuoted(probe.role) +
        ",\"host\":" + JsonQuoted(shown(probe.endpoint.host)) +
        ",\"port\":" + std::to_string(probe.endpoint.port) +
        ",\"resolved\":" + (resolution.resolved ? "true" : "false") + ",\"address\":" +
        OptionalText(resolution.resolved ? std::optional(resolution.address) : std::nullopt) +
        ",\"resolve_error\":" +
        OptionalText(resolution.resolved ? std::nullopt : std::optional(resolution.error)) +
        ",\"resolve_ms\":" + Number(resolution.ms);
    out += ",\"connected\":" +
           std::string(probe.connect && probe.connect->connected ? "true" : "false");
    out += ",\"connect_error\":" + OptionalText(probe.connect && !probe.connect->connected
                                                    ? std::optional(probe.connect->error)
                                                    : std::nullopt);
    out += ",\"connect_ms\":" + (probe.connect ? Number(probe.connect->ms) : "null");
    out += ",\"services\":[";
    for (std::size_t i = 0; i < probe.services.size(); ++i) {
        const ServiceProbe& service = probe.services[i];
        const std::optional<std::string> error =
            service.connect             ? std::optional("connect: " + service.connect->error)
            : service.get.error.empty() ? std::nullopt
                                        : std::optional(service.get.error);
        out += std::string(i == 0 ? "" : ",") + "{\"target\":" + JsonQuoted(service.target) +
               ",\"status_line\":" +
               OptionalText(service.get.status != 0 ? std::optional(service.get.statusLine)
                                                    : std::nullopt) +
               ",\"status\":" +
               (service.get.status != 0 ? std::to_string(service.get.status) : "null") +
               ",\"served\":" + (service.served ? "true" : "false") +
               ",\"error\":" + OptionalText(error) +
               ",\"ms\":" + Number(service.connect ? service.connect->ms : service.get.ms) + "}";
    }
    out += std::string("],\"serves_every_service\":") +
           (probe.servesEverything ? "true" : "false") + "}";
    return out;
}

}  // namespace

std::string ReportJson(const CheckSettings& settings, const std::vector<ServerProbe>& probes) {
    const Shown shown(settings);
    std::string servers;
    for (const ServerProbe& probe : probes) {
        servers += (servers.empty() ? "" : ",") + ServerJson(probe, shown);
    }
    const ServerProbe* serving = Serving(probes);
    return "{\"settings\":" + SettingsJson(settings, shown) + ",\"servers\":[" + servers +
           "],\"served_by\":" +
           OptionalText(serving ? std::optional(serving->role) : std::nullopt) + "}\n";
}

}  // namespace emrclient::cli
