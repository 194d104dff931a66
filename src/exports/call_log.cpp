// SPDX-License-Identifier: Apache-2.0
#include "exports/call_log.h"

#include <cstdio>
#include <cstring>

#include "platform/call_log_file.h"
#include "platform/environment_settings.h"
#include "platform/settings.h"
#include "platform/tcp_calls.h"
#include "soap/messages.h"
#include "text/conversions.h"
#include "text/json_writer.h"

namespace emrclient {

namespace {

// The text the buffer gets for a failure that has no message of its own (messages.h has it
// in code page 936).
constexpr char16_t kUnknownError[] = u"未知错误";

// The call log's name for the message whose fixed part this is.
const char* MessageKeyOf(std::u16string_view fixedPart) {
    for (const messages::MessageKey& message : messages::kMessageKeys) {
        if (fixedPart == message.fixedPart) {
            return message.key;
        }
    }
    const std::u16string_view noEnvelope = messages::kNoEnvelopePrefix;
    if (fixedPart.substr(0, noEnvelope.size()) == noEnvelope) {
        return messages::kNoEnvelopeKey;
    }
    return "unknown";
}

// "2026-12-26T07:23:11.042Z": the civil date of a count of days since 1970-01-01 (the
// proleptic Gregorian calendar, as UTC counts it), without the C library's time zone state.
std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const long long milliseconds =
        duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    long long days = milliseconds / 86400000;
    long long rest = milliseconds % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    // Days to year, month, day: eras of 400 years of 146097 days each, from 0000-03-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[40];
    std::snprintf(text, sizeof text, "\"%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ\"", year,
                  month, day, rest / 3600000, rest / 60000 % 60, rest / 1000 % 60, rest % 1000);
    return text;
}

void LengthOrNull(JsonWriter& json, const char* text) {
    if (text == nullptr) {
        json.Null();
    } else {
        json.UnsignedNumber(std::strlen(text));
    }
}

// A record type or template number as the caller gave it, decoded from the system's code page.
// ASCII is the same in every code page the library takes, so a number needs no converter.
void ArgumentOrNull(JsonWriter& json, const char* text) {
    if (text == nullptr) {
        json.Null();
        return;
    }
    const std::string_view bytes(text);
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            json.String(AnsiToWide(text));
            return;
        }
    }
    json.Bytes(bytes);
}

void WriteReason(JsonWriter& json, const ConnectAttempt& attempt) {
    if (attempt.connected) {
        json.Null();
    } else if (attempt.tlsRefused) {
        json.Bytes("TLS setting refused");
    } else if (const char* tlsWords =
                   attempt.tls ? platform::TlsFailureWords(attempt.tls->failure) : nullptr) {
        json.Bytes(tlsWords);
    } else if (attempt.portOutOfRange) {
        json.Bytes("port out of range");
    } else if (!attempt.resolved) {
        json.Bytes("not resolved");
    } else if (const char* name = platform::ConnectErrorName(attempt.error)) {
        json.Bytes(name);
    } else {
        json.Bytes("error " + std::to_string(attempt.error));
    }
}

// What was agreed: empty texts (null) when the handshake failed before the protocol was; and
// on a refusal what the verifier found, such as which check of the chain failed.
void WriteTls(JsonWriter& json, const platform::TlsHandshakeFacts& tls) {
    json.Key("tls");
    json.BeginObject();
    json.Key("protocol");
    tls.protocol.empty() ? json.Null() : json.Bytes(tls.protocol);
    json.Key("cipher");
    tls.cipher.empty() ? json.Null() : json.Bytes(tls.cipher);
    json.Key("resumed");
    json.Bool(tls.resumed);
    json.Key("handshake_ms");
    json.Milliseconds(std::chrono::duration<double, std::milli>(tls.duration).count());
    json.Key("detail");
    tls.detail.empty() ? json.Null() : json.Bytes(tls.detail);
    json.EndObject();
}

void WriteAttempt(JsonWriter& json, const ConnectAttempt& attempt) {
    json.BeginObject();
    json.Key("host");
    json.Bytes(attempt.host);
    json.Key("port");
    json.Number(attempt.port);
    json.Key("standby");
    json.Bool(attempt.standby);
    json.Key("resolved");
    json.Bool(attempt.resolved);
    json.Key("connected");
    json.Bool(attempt.connected);
    json.Key("reason");
    WriteReason(json, attempt);
    if (attempt.tls) {
        WriteTls(json, *attempt.tls);
    }
    json.Key("ms");
    json.Milliseconds(attempt.ms);
    json.EndObject();
}

const char* FramingName(ReplyShape::Framing framing) {
    switch (framing) {
        case ReplyShape::Framing::Length:
            return "length";
        case ReplyShape::Framing::Chunked:
            return "chunked";
        case ReplyShape::Framing::Closed:
            return "closed";
        case ReplyShape::Framing::None:
            break;
    }
    return nullptr;
}

void WriteReply(JsonWriter& json, const ServiceCallTrace& call) {
    const ReplyShape& shape = call.reply.shape;
    json.Key("received");
    json.UnsignedNumber(call.reply.received);
    json.Key("framing");
    if (const char* framing = FramingName(shape.framing)) {
        json.Bytes(framing);
    } else {
        json.Null();
    }
    // The status code alone: the reason phrase is the server's text.
    json.Key("status");
    if (shape.framing != ReplyShape::Framing::None && shape.statusCode >= 0) {
        json.Number(shape.statusCode);
    } else {
        json.Null();
    }
    // From the moment the request had gone out: the server's time and the network's.
    json.Key("first_byte_ms");
    if (call.reply.firstByte && call.sentAt) {
        json.Milliseconds(MillisecondsBetween(*call.sentAt, *call.reply.firstByte));
    } else {
        json.Null();
    }
}

void WriteCall(JsonWriter& json, const ServiceCallTrace& call) {
    json.BeginObject();
    json.Key("path");
    json.String(call.path);
    json.Key("method");
    json.String(call.method);
    json.Key("attempts");
    json.BeginArray();
    for (const ConnectAttempt& attempt : call.attempts) {
        WriteAttempt(json, attempt);
    }
    json.EndArray();
    json.Key("standby_used");
    json.Bool(call.standbyUsed);
    json.Key("sent");
    json.UnsignedNumber(call.sent);
    WriteReply(json, call);
    json.Key("ms");
    json.Milliseconds(call.ms);
    json.EndObject();
}

}  // namespace

std::optional<WideString> CallLogPath() noexcept {
    try {
        return platform::CallLogSetting();
    } catch (...) {
        return std::nullopt;
    }
}

CallLogEntry::CallLogEntry(const ExportCall& call, WideString path) noexcept
    : call_(call),
      path_(std::move(path)),
      startTime_(std::chrono::system_clock::now()),
      start_(TraceClock::now()),
      end_(start_) {}

void CallLogEntry::NoteFailure(const CCommException& failure) noexcept {
    try {
        const std::u16string_view fixedPart = failure.fixedPart();
        failure_ =
            Failure{WideString(fixedPart), MessageKeyOf(fixedPart), failure.serverTextUnits()};
    } catch (...) {
        failure_.reset();
    }
}

void CallLogEntry::NoteUnknownFailure(const char* reason) noexcept {
    try {
        failure_ = Failure{WideString(kUnknownError), reason, std::nullopt};
    } catch (...) {
        failure_.reset();
    }
}

void CallLogEntry::Write(std::int32_t code, const char* buffer) noexcept {
    end_ = TraceClock::now();
    try {
        std::string line = Line(code, buffer);
        line += '\n';
        platform::AppendLogLine(path_, line);
    } catch (...) {
        // The log is never a reason for an export to do anything else.
    }
}

std::string CallLogEntry::Line(std::int32_t code, const char* buffer) const {
    JsonWriter json;
    json.BeginObject();
    json.Key("time");
    json.Raw(UtcTimestamp(startTime_));
    json.Key("pid");
    json.UnsignedNumber(platform::CurrentProcessId());
    json.Key("tid");
    json.UnsignedNumber(platform::CurrentThreadId());
    json.Key("version");
    json.Bytes(settings::kLibraryVersion);
    json.Key("export");
    json.Bytes(call_.exportName);
    if (call_.fetch) {
        json.Key("record_type");
        ArgumentOrNull(json, call_.recordType);
        json.Key("template");
        ArgumentOrNull(json, call_.templateNo);
        json.Key("patient_id_bytes");
        LengthOrNull(json, call_.patientId);
        json.Key("residence_no_bytes");
        LengthOrNull(json, call_.residenceNo);
        json.Key("calls");
        json.BeginArray();
        for (const ServiceCallTrace& call : trace_.calls) {
            WriteCall(json, call);
        }
        json.EndArray();
    } else {
        json.Key("xml_bytes");
        LengthOrNull(json, call_.xml);
    }
    json.Key("code");
    json.Number(code);
    if (call_.fetch) {
        // A fetch that returns 1 has written its result and a zero byte.
        json.Key("result_bytes");
        if (code == 1) {
            json.UnsignedNumber(std::strlen(buffer));
        } else {
            json.Null();
        }
        json.Key("failure");
        if (failure_) {
            json.String(failure_->fixedPart);
        } else {
            json.Null();
        }
        json.Key("reason");
        if (failure_) {
            json.Bytes(failure_->reason);
        } else {
            json.Null();
        }
        // UTF-16 units of the server's text that followed the fixed part in the message.
        json.Key("server_text_units");
        if (failure_ && failure_->serverTextUnits) {
            json.UnsignedNumber(*failure_->serverTextUnits);
        } else {
            json.Null();
        }
    }
    json.Key("ms");
    json.Milliseconds(MillisecondsBetween(start_, end_));
    json.EndObject();
    return json.Release();
}

}  // namespace emrclient
