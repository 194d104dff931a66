// SPDX-License-Identifier: Apache-2.0
#include "check_command.h"

#include <iostream>
#include <optional>

#include "check_probe.h"
#include "check_report.h"
#include "check_settings.h"
#include "exit_status.h"
#include "io.h"
#include "locale_text.h"
#include "server_text.h"
#include "terminal_stream.h"
#include "usage.h"

namespace emrclient::cli {

// Help is answered before the required --server is asked for, and the usage errors come before the
// settings are read or a server is contacted.
int RunCheckCommand(CommonOptions common, const std::vector<std::string>& args) {
    std::vector<OptionSpec> specs = CommonOptionSpecs();
    specs.push_back({"--server", true});
    specs.push_back({"--json", false});
    ParsedOptions parsed = ParseOptions(args, specs);
    TakeCommonOptions(parsed, common);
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
    const CheckSettings settings = ReadCheckSettings();
    // The server text reaches the library in its code page: from UTF-8 in a UTF-8 locale or
    // with --utf8, unless --raw.
    const ServerText server = ParseServerText(parsed.Required("--server"));
    const bool fromUtf8 = !common.raw && (common.utf8 || IsUtf8Charset(LocaleCharset()));
    // Only the host is converted to the library's code page; the port and the scheme come from the
    // parsed server text.
    const Endpoint endpoint = EndpointFor(
        fromUtf8 ? settings.codePage.FromUtf8(server.host, "option --server") : server.host, server,
        settings.tlsPolicy);
    const std::vector<ServerProbe> probes = ProbeServers(endpoint, settings);
    if (parsed.Flag("--json")) {
        // JSON goes out without conversion to the stream's character set. Only the text report
        // below is converted, unless --utf8, --raw or a UTF-8 stream keeps it as it is.
        WriteOutput(std::nullopt, ReportJson(settings, probes));
    } else {
        const std::string report = ReportText(settings, probes);
        const std::string charset = StreamCharset(Stream::kOutput);
        const bool utf8Out = common.utf8 || common.raw || IsUtf8Charset(charset);
        WriteOutput(std::nullopt, utf8Out ? report : Utf8ToCharset(report, charset));
    }
    // The status follows the probes in both formats. Under an invalid TLS policy ProbeServers
    // returns an empty list, so Serving gives null and the check fails.
    return Serving(probes) != nullptr ? kExitOk : kExitCheckFailed;
}

}  // namespace emrclient::cli
