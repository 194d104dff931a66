// The three fetch exports: decode the arguments, fetch, copy the text into the caller's buffer.
#include "emrclient/emrclient.h"
#include "exports/export_frame.h"
#include "exports/record_fetches.h"
#include "exports/record_type.h"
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

// A fetched record, already in the ANSI code page, into the caller's buffer.
std::int32_t CopyFetched(char* buffer, std::string_view ansi) {
    CopyResult(buffer, ansi);
    return 1;
}

std::int32_t CopyFetched(char* buffer, const WideString& text) {
    return CopyFetched(buffer, WideToAnsi(text));
}

// The record in the system ANSI code page.
std::string FetchByType(const WideString& server, const WideString& patientId,
                        const WideString& residenceNo, const WideString& recordType) {
    switch (ReadRecordType(recordType)) {
        case kComposite:
            return WideToAnsi(FetchCompositeRecord(server, patientId, residenceNo));
        case kTemperatureChart:
            return FetchTemperatureRecordAnsi(server, patientId, residenceNo);
        case kLisReport:
            return WideToAnsi(FetchLisReport(server, patientId, residenceNo));
        case kPacsReport:
            return WideToAnsi(FetchPacsReport(server, patientId, residenceNo));
        default:
            // Sent as the caller wrote it: " 7" stays " 7".
            return WideToAnsi(FetchRecordXml(server, residenceNo, recordType));
    }
}

}  // namespace

}  // namespace emrclient

using emrclient::AnsiToWide;
using emrclient::FailureReport;
using emrclient::RunExport;

extern "C" EMRCLIENT_API int32_t EMRCLIENT_CALL InitParser(const char* server,
                                                           const char* residenceNo,
                                                           const char* recordType, char* buffer) {
    return RunExport(buffer, FailureReport::Silent, [&] {
        return emrclient::CopyFetched(
            buffer, emrclient::FetchRecordXml(AnsiToWide(server), AnsiToWide(residenceNo),
                                              AnsiToWide(recordType)));
    });
}

extern "C" EMRCLIENT_API int32_t EMRCLIENT_CALL InitParser2(const char* server,
                                                            const char* patientId,
                                                            const char* residenceNo,
                                                            const char* recordType, char* buffer) {
    return RunExport(buffer, FailureReport::MessageInBuffer, [&] {
        return emrclient::CopyFetched(
            buffer, emrclient::FetchByType(AnsiToWide(server), AnsiToWide(patientId),
                                           AnsiToWide(residenceNo), AnsiToWide(recordType)));
    });
}

// Exported as "_InitParser3@20".
extern "C" EMRCLIENT_API int32_t EMRCLIENT_CALL
InitParser3(const char* server, const char* unused, const char* residenceNo, const char* templateNo,
            char* buffer) EMRCLIENT_INITPARSER3_LINK_NAME;

extern "C" int32_t EMRCLIENT_CALL InitParser3(const char* server, const char* unused,
                                              const char* residenceNo, const char* templateNo,
                                              char* buffer) {
    return RunExport(buffer, FailureReport::MessageInBuffer, [&] {
        // Decoded like the others; it takes no part in the request.
        AnsiToWide(unused);
        return emrclient::CopyFetched(
            buffer, emrclient::FetchTemplateXml(AnsiToWide(server), AnsiToWide(residenceNo),
                                                AnsiToWide(templateNo)));
    });
}
