// SPDX-License-Identifier: Apache-2.0
// GetXidData: the value of an xid attribute found by plain text search on the caller's bytes.
#include <cstring>
#include <string>

#include "emrclient/emrclient.h"
#include "exports/call_log.h"
#include "exports/export_frame.h"
#include "exports/normalize_xid_text.h"
#include "text/copy_without.h"
#include "text/find_text.h"
#include "text/replace_all.h"

namespace emrclient {

namespace {

enum XidSearchCode : std::int32_t {
    kFound = 1,
    kEmptyText = 101,
    kEmptyValue = 102,
    kNotFound = 103,
    kSelfClosing = 104,
    kNoContent = 105,
};

void RemoveSpaces(std::string& text) {
    ReplaceAll(text, " ", "");
}

// Where the attribute text begins: the double-quoted form anywhere in the text wins over the
// single-quoted one.
std::string::size_type FindAttribute(const std::string& text, const std::string& value) {
    std::string::size_type found = FindText(text, "xid=\"" + value + "\"");
    if (found == std::string::npos) {
        found = FindText(text, "xid='" + value + "'");
    }
    return found;
}

std::int32_t ExtractXidValue(const char* xml, const char* xid, char* buffer) {
    // The text without its spaces, made in one pass while it is copied: the same as removing
    // every space with ReplaceAll, since removing a space never forms another.
    std::string text = CopyWithout(xml, std::strlen(xml), ' ');
    RemoveScriptTags(text);
    std::string value = xid;
    RemoveSpaces(value);
    if (text.empty()) {
        return kEmptyText;
    }
    if (value.empty()) {
        return kEmptyValue;
    }
    const std::string::size_type npos = std::string::npos;
    std::string::size_type attribute = FindAttribute(text, value);
    if (attribute == npos) {
        return kNotFound;
    }
    std::string::size_type selfClose = text.find("/>", attribute);
    std::string::size_type tagEnd = text.find('>', attribute);
    if (selfClose != npos && selfClose < tagEnd) {
        return kSelfClosing;
    }
    std::string::size_type closing = text.find("</", attribute);
    if (tagEnd == npos || (closing != npos && closing <= tagEnd + 1)) {
        return kNoContent;
    }
    std::string content = text.substr(tagEnd + 1, closing == npos ? npos : closing - tagEnd - 1);
    NormalizeXidText(content);
    CopyResult(buffer, content);
    return kFound;
}

}  // namespace

}  // namespace emrclient

extern "C" EMRCLIENT_API int32_t EMRCLIENT_CALL GetXidData(const char* xml, const char* xid,
                                                           char* buffer) {
    return emrclient::RunLoggedExport(emrclient::ExportCall::Xid("GetXidData", xml), buffer,
                                      emrclient::FailureReport::Silent,
                                      [&] { return emrclient::ExtractXidValue(xml, xid, buffer); });
}
