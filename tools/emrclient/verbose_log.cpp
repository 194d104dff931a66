// SPDX-License-Identifier: Apache-2.0
#include "verbose_log.h"

#include "json_value.h"
#include "report_text.h"

namespace emrclient::cli {

namespace {

// Turns the JSON lines of a captured call log into indented text for a person, and ends the
// capture itself. ReadableCallLog splits the log at line ends and gives each non-empty line to
// ReadableLine, which joins the call's heading, one block per entry of "calls" and the result.
// Words taken from the log pass through Printable before they are laid out, and a number that is
// missing or of another type shows as "?". The receive time-out is handed down from
// ReadableCallLog to TimeOutLine, the one place that uses it.
std::string Ms(const JsonValue& value) {
    return value.type == JsonValue::Type::Number ? FormatMilliseconds(value.number) : "?";
}

// The cast drops any fraction, so a status of 200 prints as "200"; "?" keeps a damaged field from
// reading as a real 0.
std::string Count(const JsonValue& value) {
    return value.type == JsonValue::Type::Number
               ? std::to_string(static_cast<long long>(value.number))
               : "?";
}

// "emrclient: InitParser2: record type 6, patient id 5 bytes, residence number 5 bytes"
std::string CallLine(const JsonValue& line) {
    std::string text = "emrclient: " + Printable(line.Get("export").text) + ":";
    std::string separator = " ";
    // The first part follows the colon after a space and later ones after ", ", so a line with
    // none of the fields ends at the colon.
    const auto add = [&](const std::string& part) {
        text += separator + part;
        separator = ", ";
    };
    if (!line.Get("record_type").IsNull()) {
        add("record type \"" + Printable(line.Get("record_type").text) + "\"");
    }
    if (!line.Get("template").IsNull()) {
        add("template \"" + Printable(line.Get("template").text) + "\"");
    }
    if (!line.Get("patient_id_bytes").IsNull()) {
        add("patient id " + Count(line.Get("patient_id_bytes")) + " bytes");
    }
    if (!line.Get("residence_no_bytes").IsNull()) {
        add("residence number " + Count(line.Get("residence_no_bytes")) + " bytes");
    }
    if (line.Has("xml_bytes")) {
        add("document " + Count(line.Get("xml_bytes")) + " bytes");
    }
    return text + "\n";
}

// ", TLSv1.3, resumed, 0.4 ms handshake" for an attempt over TLS; a failed handshake's reason
// is the attempt's own.
std::string TlsPart(const JsonValue& tls) {
    if (tls.type != JsonValue::Type::Object) {
        return "";
    }
    std::string text;
    if (!tls.Get("protocol").IsNull()) {
        text += ", " + Printable(tls.Get("protocol").text) +
                (tls.Get("resumed").boolean ? ", resumed" : ", new session");
    }
    return text + ", " + Ms(tls.Get("handshake_ms")) + " handshake";
}

std::string AttemptLine(const JsonValue& attempt) {
    const std::string server = Printable(attempt.Get("host").text) + ":" +
                               Count(attempt.Get("port")) +
                               (attempt.Get("standby").boolean ? " (standby)" : "");
    const std::string outcome =
        attempt.Get("connected").boolean ? "connected" : Printable(attempt.Get("reason").text);
    return "    connect " + PadTo(server, 34) + PadTo(outcome, 14) + Ms(attempt.Get("ms")) +
           TlsPart(attempt.Get("tls")) + "\n";
}

// A read waits at most the receive time-out: a call without a status code that lasted that
// long from its request on ended in a read that timed out.
std::string TimeOutLine(const JsonValue& call, std::optional<std::chrono::milliseconds> wait) {
    // Each of these tests rules a time-out out: no limit is known, a status arrived, nothing was
    // sent, or the duration is missing or too short. With a wait of 30000 ms, a call without a
    // status that lasted 30012 ms is reported and one of 29999 ms is not.
    if (!wait || !call.Get("status").IsNull() || call.Get("sent").number <= 0 ||
        call.Get("ms").type != JsonValue::Type::Number ||
        call.Get("ms").number < static_cast<double>(wait->count())) {
        return "";
    }
    return "    receive timed out: no whole reply within " + FormatSeconds(wait->count()) +
           " (SOAPCLIENT_RECEIVE_TIMEOUT)\n";
}

std::string ServiceCallText(const JsonValue& call, std::optional<std::chrono::milliseconds> wait) {
    std::string text = "  " + PadTo(Printable(call.Get("method").text), 17) +
                       PadTo(Printable(call.Get("path").text), 52) + Ms(call.Get("ms")) + "\n";
    for (const JsonValue& attempt : call.Get("attempts").items) {
        text += AttemptLine(attempt);
    }
    // Where nothing was sent there is no exchange to describe, so such a call shows its connection
    // attempts alone.
    if (call.Get("sent").number > 0) {
        text += "    sent " + Count(call.Get("sent")) + " bytes, received " +
                Count(call.Get("received")) + " bytes";
        if (!call.Get("framing").IsNull()) {
            text += " (" + Printable(call.Get("framing").text) + ")";
        }
        if (!call.Get("status").IsNull()) {
            text += ", status " + Count(call.Get("status"));
        }
        if (!call.Get("first_byte_ms").IsNull()) {
            text += ", first byte after " + Ms(call.Get("first_byte_ms"));
        }
        text += "\n";
    }
    return text + TimeOutLine(call, wait);
}

std::string ResultLine(const JsonValue& line) {
    std::string text = "  result " + Count(line.Get("code"));
    if (!line.Get("result_bytes").IsNull()) {
        text += ", " + Count(line.Get("result_bytes")) + " bytes";
    }
    if (!line.Get("failure").IsNull()) {
        text += ", failed: " + Printable(line.Get("failure").text);
        // The log holds the library's part of the message alone; the server's words are in the
        // failure text the command shows, which is the caller's buffer.
        if (!line.Get("server_text_units").IsNull()) {
            text += "[" + Count(line.Get("server_text_units")) +
                    " characters of the server's text, shown below and not kept in the call log]";
        }
    }
    return text + ", " + Ms(line.Get("ms")) + " in all\n";
}

// Text that does not parse, or parses to something other than an object, is still shown, so a
// damaged log loses no line.
std::string ReadableLine(const std::string& raw, std::optional<std::chrono::milliseconds> wait) {
    std::optional<JsonValue> line = ParseJson(raw);
    if (!line || line->type != JsonValue::Type::Object) {
        return Printable(raw) + "\n";
    }
    std::string text = CallLine(*line);
    for (const JsonValue& call : line->Get("calls").items) {
        text += ServiceCallText(call, wait);
    }
    return text + ResultLine(*line);
}

}  // namespace

// Restore comes first, so the variable has its earlier value again before the file is read and
// removed. The user's log gets the lines only if the variable was set before the capture.
std::string CapturedCallLog::Finish() {
    Restore();
    const std::string lines = ReadAndRemove(path_);
    if (previous_) {
        AppendTo(*previous_, lines);
    }
    return lines;
}

std::string ReadableCallLog(const std::string& lines,
                            std::optional<std::chrono::milliseconds> receiveTimeout) {
    std::string text;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        // A last line without a line end still counts. For "a\n\nb" the pieces are "a", an empty
        // one that is skipped, and "b", whose end becomes 4; start is then 5 and the loop stops.
        if (end == std::string::npos) {
            end = lines.size();
        }
        if (end > start) {
            text += ReadableLine(lines.substr(start, end - start), receiveTimeout);
        }
        start = end + 1;
    }
    return text;
}

}  // namespace emrclient::cli
