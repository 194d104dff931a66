// SPDX-License-Identifier: Apache-2.0
// GetXidData2: the text content of the first element whose xid attribute equals the value,
// read by the plain scanner where the text is plain, in one pass where no tree is needed, from
// the DOM tree where one is.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "emrclient/emrclient.h"
#include "exports/call_log.h"
#include "exports/export_frame.h"
#include "exports/normalize_xid_text.h"
#include "exports/plain_xid_reader.h"
#include "exports/xid_text_reader.h"
#include "exports/xid_tree_text.h"
#include "text/ansi_text_pieces.h"
#include "text/conversions.h"
#include "text/replace_all.h"

namespace emrclient {

namespace {

// The longest text GetXidData2 writes, terminator not counted; cut by bytes.
constexpr std::string::size_type kMaxXid2Bytes = 2048;

std::optional<WideString> Answer(XidReading reading) {
    if (reading.outcome == XidReading::Outcome::Text) {
        return std::move(reading.text);
    }
    return std::nullopt;
}

// Where the code page's bytes show markup as it is, the text is decoded only as far as the
// read goes; a tree needs the whole of it.
std::optional<WideString> FindXidText(const char* xml, const WideString& value) {
    if (std::unique_ptr<AnsiTextInPieces> pieces = AnsiTextInPieces::Open(xml)) {
        if (std::optional<WideString> plain = ReadPlainXidText(*pieces, value)) {
            return plain;
        }
        XidReading reading = ReadXidTextOnePass(*pieces, value);
        if (reading.outcome == XidReading::Outcome::NeedsTree) {
            return FindXidTextInTree(pieces->Whole(), value);
        }
        return Answer(std::move(reading));
    }
    const WideString text = AnsiToWide(xml);
    if (std::optional<WideString> plain = ReadPlainXidText(text, value)) {
        return plain;
    }
    XidReading reading = ReadXidTextOnePass(text, value);
    if (reading.outcome == XidReading::Outcome::NeedsTree) {
        return FindXidTextInTree(text, value);
    }
    return Answer(std::move(reading));
}

std::int32_t ExtractXidValue2(const char* xml, const char* xid, char* buffer) {
    WideString value = AnsiToWide(xid);
    ReplaceAll(value, u" ", u"");
    std::optional<WideString> content = FindXidText(xml, value);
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
