// GetXidData2: the text content of the first element whose xid attribute equals the value,
// read in one pass where no tree is needed, from the DOM tree where one is.
#include <algorithm>
#include <optional>
#include <string>

#include "emrclient/emrclient.h"
#include "exports/call_log.h"
#include "exports/export_frame.h"
#include "exports/normalize_xid_text.h"
#include "exports/xid_text_reader.h"
#include "exports/xid_tree_text.h"
#include "text/conversions.h"
#include "text/replace_all.h"

namespace emrclient {

namespace {

// The longest text GetXidData2 writes, terminator not counted; cut by bytes.
constexpr std::string::size_type kMaxXid2Bytes = 2048;

std::optional<WideString> FindXidText(const WideString& text, const WideString& value) {
    XidReading reading = ReadXidTextOnePass(text, value);
    switch (reading.outcome) {
        case XidReading::Outcome::Text:
            return std::move(reading.text);
        case XidReading::Outcome::NoDocument:
            return std::nullopt;
        case XidReading::Outcome::NeedsTree:
            break;
    }
    return FindXidTextInTree(text, value);
}

std::int32_t ExtractXidValue2(const char* xml, const char* xid, char* buffer) {
    const WideString text = AnsiToWide(xml);
    WideString value = AnsiToWide(xid);
    ReplaceAll(value, u" ", u"");
    std::optional<WideString> content = FindXidText(text, value);
    if (!content) {
        return 0;
    }
    RemoveScriptTags(*content);
    NormalizeXidText(*content);
    std::string narrowed = WideToAnsi(*content);
    narrowed.resize(std::min(narrowed.size(), kMaxXid2Bytes));
    CopyResult(buffer, narrowed);
    return 1;
}

}  // namespace

}  // namespace emrclient

extern "C" EMRCLIENT_API int32_t EMRCLIENT_CALL GetXidData2(const char* xml, const char* xid,
                                                            char* buffer) {
    return emrclient::RunLoggedExport(
        emrclient::ExportCall::Xid("GetXidData2", xml), buffer, emrclient::FailureReport::Silent,
        [&] { return emrclient::ExtractXidValue2(xml, xid, buffer); });
}
