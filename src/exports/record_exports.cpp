// SPDX-License-Identifier: Apache-2.0
// The three fetch exports: decode the arguments, fetch, write the record into the caller's
// buffer in the system ANSI code page.
#include "emrclient/emrclient.h"
#include "exports/call_log.h"
#include "exports/composite_record.h"
#include "exports/export_frame.h"
#include "exports/record_fetches.h"
#include "exports/record_type.h"
#include "exports/temperature_chart.h"
#include "platform/export_name.h"
#include "text/conversions.h"

namespace emrclient {

namespace {

enum RecordType : std::int32_t {
    kComposite = 0,
    kTemperatureChart = 6,
    kLisReport = 50,
    kPacsReport = 60,
};

constexpr std::int32_t kFetched = 1;

// Every fetched record reaches the caller through one of these. A record's UTF-16 text is
// encoded to the system ANSI code page straight into the caller's buffer: no ANSI copy of it is
// made on the way. The chart and the composite record are written the same way where nothing can
// make the writing start again once a byte is in the buffer. Any other chart is encoded into one
// ANSI copy while it is written, so that its UTF-16 text is never held beside the document, and
// the document goes before that copy is copied into the caller's buffer: written into the buffer,
// it could leave bytes behind the terminator, or part of a result before a failure's text,
// whenever a writer gives the document to the next one.
// A record holds no U+0000, which no XML text can carry, so all its units are the text.
std::int32_t DeliverRecord(char* buffer, const WideString& record) {
    WideToAnsiInto(std::u16string_view(record), buffer);
    return kFetched;
}

std::int32_t DeliverRecord(char* buffer, CompositeRecord record) {
    if (record.WriteAnsiInto(buffer)) {
        return kFetched;
    }
    const WideString text = record.Text();
    record = CompositeRecord();
    return DeliverRecord(buffer, text);
}

std::int32_t DeliverRecord(char* buffer, TemperatureChart chart) {
    if (chart.WriteAnsiInto(buffer)) {
        return kFetched;
    }
    const std::string ansi = chart.WriteAnsi();
    chart = TemperatureChart();
    CopyResult(buffer, ansi);
    return kFetched;
}

std::int32_t FetchByType(char* buffer, const WideString& server, const WideString& patientId,
                         const WideString& residenceNo, const WideString& recordType,
                         CallTrace* trace) {
    switch (ReadRecordType(recordType)) {
        case kComposite:
            return DeliverRecord(buffer,
                                 CompositeRecord::Fetch(server, patientId, residenceNo, trace));
        case kTemperatureChart:
            return DeliverRecord(buffer,
                                 TemperatureChart::Fetch(server, patientId, residenceNo, trace));
        case kLisReport:
            return DeliverRecord(buffer, FetchLisReport(server, patientId, residenceNo, trace));
        case kPacsReport:
            return DeliverRecord(buffer, FetchPacsReport(server, patientId, residenceNo, trace));
        default:
            return DeliverRecord(buffer, FetchRecordXml(server, residenceNo, recordType, trace));
    }
}

}  // namespace

}  // namespace emrclient

using emrclient::AnsiToWide;
using emrclient::CallTrace;
using emrclient::DeliverRecord;
using emrclient::ExportCall;
using emrclient::FailureReport;
using emrclient::RunLoggedExport;

extern "C" EMRCLIENT_API int32_t EMRCLIENT_CALL InitParser(const char* server,
                                                           const char* residenceNo,
                                                           const char* recordType, char* buffer) {
    const auto call = ExportCall::Fetch("InitParser", recordType, nullptr, nullptr, residenceNo);
    return RunLoggedExport(call, buffer, FailureReport::Silent, [&](CallTrace* trace) {
        return DeliverRecord(buffer,
                             emrclient::FetchRecordXml(AnsiToWide(server), AnsiToWide(residenceNo),
                                                       AnsiToWide(recordType), trace));
    });
}

extern "C" EMRCLIENT_API int32_t EMRCLIENT_CALL InitParser2(const char* server,
                                                            const char* patientId,
                                                            const char* residenceNo,
                                                            const char* recordType, char* buffer) {
    const auto call = ExportCall::Fetch("InitParser2", recordType, nullptr, patientId, residenceNo);
    return RunLoggedExport(call, buffer, FailureReport::MessageInBuffer, [&](CallTrace* trace) {
        return emrclient::FetchByType(buffer, AnsiToWide(server), AnsiToWide(patientId),
                                      AnsiToWide(residenceNo), AnsiToWide(recordType), trace);
    });
}

// Exported as "_InitParser3@20".
extern "C" EMRCLIENT_API int32_t EMRCLIENT_CALL
InitParser3(const char* server, const char* unused, const char* residenceNo, const char* templateNo,
            char* buffer) EMRCLIENT_INITPARSER3_LINK_NAME;

extern "C" int32_t EMRCLIENT_CALL InitParser3(const char* server, const char* unused,
                                              const char* residenceNo, const char* templateNo,
                                              char* buffer) {
    const auto call = ExportCall::Fetch("InitParser3", nullptr, templateNo, nullptr, residenceNo);
    return RunLoggedExport(call, buffer, FailureReport::MessageInBuffer, [&](CallTrace* trace) {
        // The second argument is read up to its zero byte and decoded like the others, as
        // hosts have always seen it handled, though nothing of it reaches the request: a
        // host that passes something unreadable there meets the same outcome as ever.
        AnsiToWide(unused);
        return DeliverRecord(
            buffer, emrclient::FetchTemplateXml(AnsiToWide(server), AnsiToWide(residenceNo),
                                                AnsiToWide(templateNo), trace));
    });
}
