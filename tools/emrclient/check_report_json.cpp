// SPDX-License-Identifier: Apache-2.0
#include <cstdio>
#include <string>

#include "check_report.h"
#include "json_value.h"
#include "platform/tls_setting.h"
#include "tls_probe.h"

namespace emrclient::cli {

namespace {

// Three decimals, so 12.3456 becomes 12.346. snprintf bounds the text to the buffer, cutting
// anything past 31 characters.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Only a missing value becomes null; a present but empty text stays "", unlike in TextOrNull.
std::string OptionalText(const std::optional<std::string>& text) {
    return text ? JsonQuoted(*text) : "null";
}

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// The text, or null when it is empty.
std::string TextOrNull(const std::string& text) {
    return text.empty() ? "null" : JsonQuoted(text);
}

// Invalid leaves the switch and shares the final return, so a value without a case of its own also
// reads "refused".
std::string PolicyName(settings::TlsPolicy policy) {
    switch (policy) {
        case settings::TlsPolicy::SchemeOnly:
            return "https_only";
        case settings::TlsPolicy::Everywhere:
            return "every_server";
        case settings::TlsPolicy::Invalid:
            break;
    }
    return "refused";
}

// Gives members rather than a whole object: the text starts with a comma and has no braces, so
// SettingsJson must append it after at least one member and before its closing brace.
std::string TlsSettingsJson(const CheckSettings& settings, const Shown& shown) {
    std::string pins;
    for (const std::string& pin : settings.tls.pins) {
        // The shape test takes the pin's own bytes, while the report shows the converted text. The
        // comma is chosen from what pins holds before the append, so the first entry gets none.
        pins += (pins.empty() ? "" : ",") + std::string("{\"pin\":") + JsonQuoted(shown(pin)) +
                ",\"is_digest\":" + Bool(settings::IsPinShaped(pin)) + "}";
    }
    // The CA path goes through Printable alone, not through shown, because CaFileText has already
    // made it report text and it is not in the library's code page.
    return ",\"tls_policy\":" + JsonQuoted(PolicyName(settings.tlsPolicy)) + ",\"tls_ca_file\":" +
           OptionalText(settings.caFileText ? std::optional(Printable(*settings.caFileText))
                                            : std::nullopt) +
           ",\"tls_ca_file_error\":" + OptionalText(settings.caFileProblem) + ",\"tls_pins\":[" +
           pins + "]";
}

std::string SettingsJson(const CheckSettings& settings, const Shown& shown) {
    std::string standby = "[";
    for (const settings::StandbyEntry<char>& server : settings.standbyServers) {
        // The opening bracket is already in the string, so a size of 1 means no entry yet: "["
        // takes no comma, while ["a" has size 4 and takes one.
        standby += (standby.size() > 1 ? "," : "") + JsonQuoted(shown(server.host));
    }
    // A receive time-out of null means none is set; the probe then falls back on its own 30-second
    // wait. The log path, a file name, skips the code page conversion that the host names get.
    return "{\"code_page\":" + JsonQuoted(settings.codePageInForce) +
           ",\"code_page_known\":" + (settings.codePageUnknown ? "false" : "true") +
           ",\"standby_servers\":" + standby + "]" +
           ",\"connect_timeout_ms\":" + std::to_string(settings.connectTimeout.count()) +
           ",\"receive_timeout_ms\":" +
           (settings.receiveTimeout ? std::to_string(settings.receiveTimeout->count())
                                    : std::string("null")) +
           ",\"log\":" +
           OptionalText(settings.log ? std::optional(Printable(*settings.log)) : std::nullopt) +
           ",\"log_error\":" + OptionalText(settings.logProblem) +
           TlsSettingsJson(settings, shown) + "}";
}

// The handshake after the connect; null for a plain server or one never connected to.
std::string TlsJson(const std::optional<platform::TlsHandshakeFacts>& tls) {
    if (!tls) {
        return "null";
    }
    // A null pointer here stands for a handshake without failure, and both "verified" and "reason"
    // follow from it, so they cannot contradict each other.
    const char* reason = platform::TlsFailureWords(tls->failure);
    const std::optional<platform::TlsCertificateFacts>& certificate = tls->certificate;
    // Reads one text member of the certificate through a member pointer. Without a certificate
    // each of the five fields becomes null, so the keys stay the same whatever the handshake
    // reached.
    const auto field = [&certificate](std::string platform::TlsCertificateFacts::*member) {
        return certificate ? JsonQuoted((*certificate).*member) : std::string("null");
    };
    return "{\"protocol\":" + TextOrNull(tls->protocol) + ",\"cipher\":" + TextOrNull(tls->cipher) +
           ",\"verified\":" + Bool(reason == nullptr) +
           ",\"reason\":" + (reason ? JsonQuoted(reason) : "null") +
           ",\"detail\":" + TextOrNull(tls->detail) +
           ",\"subject\":" + field(&platform::TlsCertificateFacts::subject) +
           ",\"issuer\":" + field(&platform::TlsCertificateFacts::issuer) +
           ",\"not_before\":" + field(&platform::TlsCertificateFacts::notBefore) +
           ",\"not_after\":" + field(&platform::TlsCertificateFacts::notAfter) +
           ",\"pin\":" + field(&platform::TlsCertificateFacts::pin) +
           ",\"handshake_ms\":" + Number(HandshakeMilliseconds(*tls)) + "}";
}

// Writes the same keys however far the probe got, and nulls mark the steps not reached. An
// unresolved host has "address" null, "connected" false with both "connect_error" and "connect_ms"
// null, "tls" null and an empty services list.
std::string ServerJson(const ServerProbe& probe, const Shown& shown) {
    const Resolution& resolution = probe.resolution;
    std::string out =
        "{\"role\":" + JsonQuoted(probe.role) +
        ",\"host\":" + JsonQuoted(shown(probe.endpoint.host)) +
        ",\"port\":" + std::to_string(probe.endpoint.port) +
        ",\"scheme\":" + (probe.endpoint.tls ? "\"https\"" : "\"http\"") +
        ",\"resolved\":" + (resolution.resolved ? "true" : "false") + ",\"address\":" +
        OptionalText(resolution.resolved ? std::optional(resolution.address) : std::nullopt) +
        ",\"resolve_error\":" +
        OptionalText(resolution.resolved ? std::nullopt : std::optional(resolution.error)) +
        ",\"resolve_ms\":" + Number(resolution.ms);
    // This is the TCP connect alone. After a failed handshake it stays true, the reason stands
    // under "tls", and the services list is empty because ProbeServer stops there.
    out += ",\"connected\":" +
           std::string(probe.connect && probe.connect->connected ? "true" : "false");
    out += ",\"connect_error\":" + OptionalText(probe.connect && !probe.connect->connected
                                                    ? std::optional(probe.connect->error)
                                                    : std::nullopt);
    out += ",\"connect_ms\":" + (probe.connect ? Number(probe.connect->ms) : "null");
    out += ",\"tls\":" + TlsJson(probe.tls);
    out += ",\"services\":[";
    for (std::size_t i = 0; i < probe.services.size(); ++i) {
        const ServiceProbe& service = probe.services[i];
        // ProbeService sets connect only when its own TCP connect failed, and get is then left
        // untouched, so the error and the time below both come from connect. A failed handshake on
        // that connection arrives through get.error instead.
        const std::optional<std::string> error =
            service.connect             ? std::optional("connect: " + service.connect->error)
            : service.get.error.empty() ? std::nullopt
                                        : std::optional(service.get.error);
        // Status 0 means no status was received, and makes both "status_line" and "status" null. A
        // 404 keeps both, with "served" false, since only 200 to 299 counts as served.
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

// Joins the settings and the servers, in probe order, into one object ended by a newline.
// "served_by" is the role of the first server that serves everything, such as "standby 1" when the
// endpoint does not, and null when none does. An empty probe list gives an empty "servers" array
// and a null "served_by".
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
