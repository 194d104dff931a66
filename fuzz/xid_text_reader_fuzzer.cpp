// The one-pass xid reader against the DOM walk it replaces (tests/exports/dom_xid_reference.h)
// on arbitrary texts and values: both must give GetXidData2 the same answer, text for text, and
// agree on when there is none (no document, or a parser exception, which the export turns into
// 0 as well).
#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "exports/dom_xid_reference.h"
#include "exports/xid_text_reader.h"
#include "exports/xid_tree_text.h"
#include "platform/settings.h"
#include "text/conversions.h"
#include "text/replace_all.h"
#include "xid_fuzz_input.h"

namespace {

using emrclient::WideString;
using emrclient::XidReading;

// Control characters no XML text may hold stand for runs of start and end tags, so the fuzzer
// reaches the depth limit with a few bytes: \x01 opens a quarter of the limit, \x02 closes as
// many.
std::string ExpandNesting(const std::string& xml) {
    const std::size_t run = emrclient::settings::kMaxElementDepth / 4;
    std::string expanded;
    for (char c : xml) {
        if (c == '\x01' || c == '\x02') {
            for (std::size_t i = 0; i < run; ++i) {
                expanded += c == '\x01' ? "<a>" : "</a>";
            }
        } else {
            expanded += c;
        }
    }
    return expanded;
}

// For a report: the answer's UTF-16 units in hexadecimal, or "none".
std::string Describe(const std::optional<WideString>& answer) {
    if (!answer) {
        return "none";
    }
    std::string units;
    for (char16_t unit : answer->substr(0, 64)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(unit));
        units += hex;
    }
    return std::to_string(answer->size()) + " units: " + units;
}

std::optional<WideString> Reference(const WideString& text, const WideString& value) {
    try {
        return emrclient::testing::DomXidReference(text, value);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<WideString> OnePass(const WideString& text, const WideString& value) {
    try {
        XidReading reading = emrclient::ReadXidTextOnePass(text, value);
        switch (reading.outcome) {
            case XidReading::Outcome::Text:
                return reading.text;
            case XidReading::Outcome::NoDocument:
                return std::nullopt;
            case XidReading::Outcome::NeedsTree:
                break;
        }
        return emrclient::FindXidTextInTree(text, value);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// The fuzzer links the library's objects without its load hook, so it starts Xerces-C itself,
// once for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    emrclient::fuzz::XidArguments arguments(data, size);
    WideString text;
    WideString value;
    try {
        text = emrclient::AnsiToWide(ExpandNesting(arguments.xml.c_str()).c_str());
        value = emrclient::AnsiToWide(arguments.xid.c_str());
    } catch (...) {
        // The export fails before either reader runs.
        return 0;
    }
    emrclient::ReplaceAll(value, u" ", u"");
    const std::optional<WideString> onePass = OnePass(text, value);
    const std::optional<WideString> reference = Reference(text, value);
    if (onePass != reference) {
        std::fprintf(stderr,
                     "xid text reader: the one-pass answer (%s) differs from the DOM walk's (%s)\n",
                     Describe(onePass).c_str(), Describe(reference).c_str());
        std::abort();
    }
    return 0;
}
