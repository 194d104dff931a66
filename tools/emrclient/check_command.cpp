// SPDX-License-Identifier: Apache-2.0
#include "check_command.h"

#include <cstdint>
#include <iostream>
#include <optional>

#include "check_settings.h"
#include "exit_status.h"
#include "http_probe.h"
#include "io.h"
#include "json_value.h"
#include "locale_text.h"
#include "platform/ansi_code_page_setting.h"
#include "platform/call_log_setting.h"
#include "platform/record_service_paths.h"
#include "platform/standby_list_rule.h"
#include "platform/timeout_setting.h"
#include "report_text.h"
#include "server_text.h"
#include "terminal_stream.h"
#include "usage.h"

namespace emrclient::cli {

namespace {

// How long a GET waits for its status line when no receive time-out is set: the library
// itself would wait for ever, a check must end.
constexpr std::chrono::seconds kStatusLineWait{30};

// One server to try; ProbeServers makes one for the endpoint and one for each standby server.
struct Endpoint {
    // In the library's code page, as the library gets it.
    std::string host;
    std::uint16_t port;
};

// The result of one service on one server. connect is set only when the connection for this
// service failed, and get then keeps its defaults, so the reports take a set connect as a failure.
struct ServiceProbe {
    std::string target;
    std::optional<ConnectOutcome> connect;
    GetOutcome get;
    bool served = false;
};

// How far a probe got shows in what is filled in: connect stays unset when the name did not
// resolve, and services stays empty when the name did not resolve or the first connection failed.
struct ServerProbe {
    std::string role;
    Endpoint endpoint;
    Resolution resolution;
    std::optional<ConnectOutcome> connect;
    std::vector<ServiceProbe> services;
    bool servesEverything = false;
};

// The description of a service: the wsdl parameter added to its URL, whose query already
// names the handler.
std::string DescriptionTarget(const std::string& path) {
    // A path "/a?b=c" becomes "/a?b=c&wsdl", while "/a" becomes "/a?wsdl"; a second question mark
    // would not start a new parameter.
    return path + (path.find('?') == std::string::npos ? "?wsdl" : "&wsdl");
}

// Goes through the stages in order, resolve, connect, then one GET per service, and returns at the
// first of the two early stages that fails, with servesEverything still false.
ServerProbe ProbeServer(const std::string& role, const Endpoint& endpoint,
                        const CheckSettings& settings) {
    // The name is resolved here, once; every connection below uses this one result, so all
    // services are tested against the same resolution.
    ServerProbe probe{role, endpoint, Resolve(endpoint.host, endpoint.port), {}, {}, false};
    if (!probe.resolution.resolved) {
        return probe;
    }
    {
        // This connection carries no request. It only tells whether the server accepts
        // connections, and the block ends the socket's life before the services open their own.
        ProbeSocket socket;
        probe.connect = socket.Connect(probe.resolution, settings.connectTimeout);
    }
    if (!probe.connect->connected) {
        return probe;
    }
    const std::string hostHeader = endpoint.host + ":" + std::to_string(endpoint.port);
    const std::chrono::milliseconds wait = settings.receiveTimeout.value_or(kStatusLineWait);
    // Starts true only now that the server is known to accept connections, and the loop clears it
    // at the first service that is not served.
    probe.servesEverything = true;
    for (const char* path : settings::kRecordServicePaths) {
        ServiceProbe service{DescriptionTarget(path), {}, {}, false};
        // Each service gets a connection of its own, so a GET that failed or left data unread
        // cannot disturb the next one.
        ProbeSocket socket;
        ConnectOutcome connected = socket.Connect(probe.resolution, settings.connectTimeout);
        if (connected.connected) {
            service.get = Get(socket, service.target, hostHeader, wait);
            // Only a 2xx status counts: a redirect such as 302 or an error such as 404 leaves the
            // service unserved, as does a status of 0, which the reports take as no status
            // received.
            service.served = service.get.status >= 200 && service.get.status < 300;
        } else {
            // A successful connect is not stored, because a set value here means failure to the
            // reports.
            service.connect = connected;
        }
        // The loop goes on after a failure, so the report lists every service and not just the
        // first bad one.
        probe.servesEverything = probe.servesEverything && service.served;
        probe.services.push_back(std::move(service));
    }
    return probe;
}

// The endpoint is always the first element, and ReportText relies on that when it calls front().
// Standby servers are probed even when the endpoint serves everything.
std::vector<ServerProbe> ProbeServers(const Endpoint& endpoint, const CheckSettings& settings) {
    std::vector<ServerProbe> probes;
    probes.push_back(ProbeServer("endpoint", endpoint, settings));
    // Incremented before use, so the roles read "standby 1", "standby 2" and so on.
    int number = 0;
    for (const std::string& standby : settings.standbyServers) {
        // A standby server is tried on the endpoint's port.
        probes.push_back(
            ProbeServer("standby " + std::to_string(++number), {standby, endpoint.port}, settings));
    }
    return probes;
}

// The first server that serves every record service, or null.
const ServerProbe* Serving(const std::vector<ServerProbe>& probes) {
    for (const ServerProbe& probe : probes) {
        if (probe.servesEverything) {
            // Points into the caller's vector, so it holds only while that vector lives unchanged;
            // ReportText also compares it with the address of the first element.
            return &probe;
        }
    }
    return nullptr;
}

// ---- for a person

// The library's bytes (host names, the standby value) as UTF-8, for the report. The log's
// path is a file name, bytes as the file system takes them, and is shown as it stands.
class Shown {
  public:
    // Keeps a reference, not a copy, so the settings must outlive this object.
    explicit Shown(const CheckSettings& settings) : settings_(settings) {}
    std::string operator()(const std::string& bytes) const {
        return Printable(settings_.codePage.ToUtf8(bytes));
    }

  private:
    const CheckSettings& settings_;
};

// Quotes the value as it was set, which keeps a variable set to nothing (set to "") apart from one
// that is unset.
std::string SettingSource(const std::optional<std::string>& value, const Shown& shown) {
    return value ? "set to \"" + shown(*value) + "\"" : "unset";
}

void SettingLine(std::string& out, const char* variable, const std::string& inForce,
                 const std::string& source) {
    out += "  " + PadTo(variable, 28) + PadTo(inForce, 30) + "(" + source + ")\n";
}

// Each line pairs the value in force with the setting it came from, so a value that was set but
// had no effect can be seen.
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
        // Looked at only when the list came out empty, to tell a value dropped for its length from
        // one that names no server.
        standby = settings.standbyTooLong ? "none (longer than 1023 characters)" : "none";
    }
    SettingLine(out, settings::kStandbyServerVariable, standby,
                SettingSource(settings.standbyValue, shown));
    SettingLine(out, settings::kConnectTimeoutVariable,
                FormatSeconds(settings.connectTimeout.count()) + " per attempt",
                SettingSource(settings.connectTimeoutValue, shown));
    // The 30 s in this text is written by hand and must follow kStatusLineWait if that changes.
    SettingLine(out, settings::kReceiveTimeoutVariable,
                settings.receiveTimeout
                    ? FormatSeconds(settings.receiveTimeout->count()) + " per read"
                    : "no limit (check waits 30 s)",
                SettingSource(settings.receiveTimeoutValue, shown));
    // The test for an unset log comes first in both choices, since the later branches dereference
    // it.
    SettingLine(out, settings::kCallLogVariable,
                !settings.log                                        ? "off"
                : *settings.log == settings::kCallLogToStandardError ? "standard error"
                                                                     : Printable(*settings.log),
                !settings.log ? "unset"
                : settings.logProblem
                    ? "set; cannot be opened for appending: " + Printable(*settings.logProblem)
                    : "set");
    // Relies on logProblem being set only together with log, which is dereferenced here without a
    // test of its own.
    if (settings.logProblem) {
        out += "note: the library writes no call log: " + Printable(*settings.log) + ": " +
               Printable(*settings.logProblem) + "\n";
    }
    return out;
}

// Every step goes through here, so the resolve, connect and GET lines share the same columns:
// step, subject, result, time.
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
    // Without a resolved name there was no connect, so the line is left out rather than shown as a
    // failure.
    if (probe.connect) {
        StepLine(out, "connect", resolution.address + ":" + std::to_string(probe.endpoint.port),
                 probe.connect->connected ? "connected" : probe.connect->error, probe.connect->ms);
    }
    for (const ServiceProbe& service : probe.services) {
        // The order matters: a failed connection leaves get at its defaults, so it is tested
        // first. After that a nonzero status shows the server's own status line, and only a status
        // of 0 falls back to the error text.
        const std::string result = service.connect           ? "connect: " + service.connect->error
                                   : service.get.status != 0 ? Printable(service.get.statusLine)
                                                             : service.get.error;
        StepLine(out, "GET", service.target, result,
                 service.connect ? service.connect->ms : service.get.ms);
    }
    // An empty list of services means ProbeServer returned early, which separates a server that
    // was not reached from one that answered badly.
    out += probe.servesEverything   ? "    serves every record service\n"
           : probe.services.empty() ? "    cannot be reached\n"
                                    : "    does not serve every record service\n";
    return out;
}

// Needs at least one probe, with the endpoint first, as ProbeServers returns them.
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
        // Comparing addresses tells the endpoint from a standby server, giving "the endpoint
        // (...)" or "standby 1 (...)".
        out += "check: " + std::string(serving == &probes.front() ? "the " : "") + serving->role +
               " (" + shown(serving->endpoint.host) + ") serves every record service\n";
    }
    // The library turns to a standby server only when a connection fails.
    const ServerProbe& endpoint = probes.front();
    // Also true when no server serves everything, as serving is then null. What counts is that the
    // endpoint took the connection, whatever its services answered.
    if (serving != &endpoint && endpoint.connect && endpoint.connect->connected) {
        out +=
            "note: the endpoint accepts connections, so the library does not turn to a "
            "standby server\n";
    }
    return out;
}

// ---- for tools

std::string Number(double value) {
    // Three decimals, so 12.5 is written as 12.500; snprintf keeps within the buffer and ends the
    // text.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// An unset value becomes a bare null, while an empty string that is set stays a quoted empty
// string.
std::string OptionalText(const std::optional<std::string>& text) {
    return text ? JsonQuoted(*text) : "null";
}

// Gives the values in force and not the raw settings, unlike the text report, and writes null for
// a receive time-out or log that is unset.
std::string SettingsJson(const CheckSettings& settings, const Shown& shown) {
    std::string standby = "[";
    for (const std::string& server : settings.standbyServers) {
        // The text already holds the opening bracket, so a size above 1 means a server has been
        // added and a comma is due.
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

// Writes the same keys whatever stage the probe reached, with null or an empty list for what was
// not tried, so a reader need not test for missing keys.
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
    // False both for a failed connect and for one never tried; connect_ms tells them apart, being
    // null only when there was no attempt.
    out += ",\"connected\":" +
           std::string(probe.connect && probe.connect->connected ? "true" : "false");
    out += ",\"connect_error\":" + OptionalText(probe.connect && !probe.connect->connected
                                                    ? std::optional(probe.connect->error)
                                                    : std::nullopt);
    out += ",\"connect_ms\":" + (probe.connect ? Number(probe.connect->ms) : "null");
    out += ",\"services\":[";
    for (std::size_t i = 0; i < probe.services.size(); ++i) {
        const ServiceProbe& service = probe.services[i];
        // An error from the GET is given even when a status arrived, whereas the text report shows
        // just the status line in that case. The prefix marks a failure to connect.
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

// Puts the whole report in one object ending in a newline; served_by holds the role of the first
// server that serves everything, such as "standby 1", or null.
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

}  // namespace

// Checks all options before any network access, then probes once and hands the same results to
// either report and to the exit status. common is a copy, so changes to it stay in this call.
int RunCheckCommand(CommonOptions common, const std::vector<std::string>& args) {
    std::vector<OptionSpec> specs = CommonOptionSpecs();
    // True marks an option that takes a value, read below with Required; false marks a plain flag.
    specs.push_back({"--server", true});
    specs.push_back({"--json", false});
    ParsedOptions parsed = ParseOptions(args, specs);
    TakeCommonOptions(parsed, common);
    // Handled before --server is required, so help can be asked for without naming a server.
    if (common.help) {
        std::cout << CommandUsageText("check");
        return kExitOk;
    }
    if (!parsed.Positionals().empty()) {
        throw UsageError("check takes no argument " + parsed.Positionals().front());
    }
    if (common.utf8 && common.raw) {
        throw UsageError("--utf8 and --raw exclude each other");
    }
    // Read before the server text, because converting the host needs the code page in force.
    const CheckSettings settings = ReadCheckSettings();
    // The server text reaches the library in its code page: from UTF-8 in a UTF-8 locale or
    // with --utf8, unless --raw.
    const ServerText server = ParseServerText(parsed.Required("--server"));
    // --raw wins over the locale and passes the host's bytes on unconverted; --utf8 forces the
    // conversion in any locale.
    const bool fromUtf8 = !common.raw && (common.utf8 || IsUtf8Charset(LocaleCharset()));
    const Endpoint endpoint{
        fromUtf8 ? settings.codePage.FromUtf8(server.host, "option --server") : server.host,
        server.port};
    const std::vector<ServerProbe> probes = ProbeServers(endpoint, settings);
    if (parsed.Flag("--json")) {
        // The JSON is written as built, without conversion to the terminal's charset, which only
        // the text report gets.
        WriteOutput(std::nullopt, ReportJson(settings, probes));
    } else {
        const std::string report = ReportText(settings, probes);
        const std::string charset = StreamCharset(Stream::kOutput);
        // The report is built as UTF-8, so it is converted only when the output uses another
        // charset and neither --utf8 nor --raw was given.
        const bool utf8Out = common.utf8 || common.raw || IsUtf8Charset(charset);
        WriteOutput(std::nullopt, utf8Out ? report : Utf8ToCharset(report, charset));
    }
    // A failed check has still written its full report; only the exit status differs.
    return Serving(probes) != nullptr ? kExitOk : kExitCheckFailed;
}

}  // namespace emrclient::cli
