// SPDX-License-Identifier: Apache-2.0
#include <string>

#include "check_report.h"
#include "platform/tls_setting.h"
#include "tls_probe.h"

namespace emrclient::cli {

namespace {

// Turns the probe results into the full text of the check: settings, a block per server, then the
// verdict and a possible note. ReportText is the entry; it passes the probes in their given order
// to ServerReport and asks Serving which one to name. Rows in a block follow the network steps,
// resolve, connect, tls and GET, and a step without a result leaves no row. The first probe is
// taken to be the endpoint, so the order of the list matters.
void StepLine(std::string& out, const std::string& step, const std::string& subject,
              const std::string& result, double milliseconds) {
    out += "    " + PadTo(step, 9) + PadTo(subject, 54) + PadTo(result, 26) +
           FormatMilliseconds(milliseconds) + "\n";
}

// The certificate's lines under the tls step, from the server's own texts.
void CertificateLines(std::string& out, const platform::TlsCertificateFacts& certificate) {
    // The empty nine-wide cell puts the certificate's names under the subject column of the step
    // rows, so they read as details of the tls step.
    const auto line = [&out](const char* name, const std::string& text) {
        out += "    " + PadTo("", 9) + PadTo(name, 9) + Printable(text) + "\n";
    };
    line("subject", certificate.subject);
    line("issuer", certificate.issuer);
    line("valid", certificate.notBefore + " to " + certificate.notAfter);
    line("pin", certificate.pin);
}

// What was agreed and whether the server was verified, then the certificate, also when it was
// refused: its pin is what SOAPCLIENT_TLS_PIN takes.
void TlsLines(std::string& out, const platform::TlsHandshakeFacts& tls, const std::string& host) {
    // An empty protocol means there is nothing agreed to show, so the host takes its place as the
    // subject.
    StepLine(out, "tls", tls.protocol.empty() ? host : tls.protocol + " " + tls.cipher,
             Printable(TlsVerdict(tls)), HandshakeMilliseconds(tls));
    if (tls.certificate) {
        CertificateLines(out, *tls.certificate);
    }
}

std::string ServerReport(const ServerProbe& probe, const Shown& shown) {
    std::string out = "  " + probe.role + " " +
                      (probe.endpoint.tls ? std::string(settings::kHttpsScheme) : "") +
                      shown(probe.endpoint.host) + ":" + std::to_string(probe.endpoint.port) + "\n";
    const Resolution& resolution = probe.resolution;
    StepLine(out, "resolve", shown(probe.endpoint.host),
             resolution.resolved ? resolution.address : "not resolved: " + resolution.error,
             resolution.ms);
    // This row shows the resolved address, not the host name, so the reader sees which machine was
    // tried.
    if (probe.connect) {
        StepLine(out, "connect", resolution.address + ":" + std::to_string(probe.endpoint.port),
                 probe.connect->connected ? "connected" : probe.connect->error, probe.connect->ms);
    }
    if (probe.tls) {
        TlsLines(out, *probe.tls, shown(probe.endpoint.host));
    }
    for (const ServiceProbe& service : probe.services) {
        // A connect result stored with the service takes precedence over its GET, and the time
        // below is chosen by the same test so that text and duration belong together. Without one,
        // a nonzero status shows the server's own line, even for a 404; status 0 means no code was
        // read, so the error is shown.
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
    // Returning here also protects the calls to front() below, which need at least one probe.
    if (probes.empty()) {
        return SettingsText(settings) +
               "\ncheck: no server is called: the library calls none until " +
               settings::kTlsVariable + " is 0, 1 or unset\n";
    }
    std::string out = SettingsText(settings) + "\nServers in the order the library tries them:\n";
    for (const ServerProbe& probe : probes) {
        out += ServerReport(probe, shown);
    }
    const ServerProbe* serving = Serving(probes);
    out += "\n";
    if (serving == nullptr) {
        out += "check: neither the endpoint nor a standby server serves every record service\n";
    } else {
        // The serving pointer is compared with the address of the first element, so Serving has to
        // return a pointer into this same vector, not to a copy.
        out += "check: " + std::string(serving == &probes.front() ? "the " : "") + serving->role +
               " (" + shown(serving->endpoint.host) + ") serves every record service\n";
    }
    // The library turns to a standby server only when a connection fails.
    const ServerProbe& endpoint = probes.front();
    // This also holds when serving is null. An endpoint that connects but answers 404 gets the
    // note even if a standby server is named above as serving everything.
    if (serving != &endpoint && Connects(endpoint)) {
        out +=
            "note: the endpoint accepts connections, so the library does not turn to a "
            "standby server\n";
    }
    return out;
}

}  // namespace emrclient::cli
