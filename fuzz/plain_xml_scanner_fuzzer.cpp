// SPDX-License-Identifier: Apache-2.0
// The plain scanner against Xerces-C's SAX2 reader on arbitrary bytes: whatever the scanner
// takes, the reader must read as a whole with the same events. Bytes are also scanned wrapped
// in an element that binds a prefix, so mutations inside content reach the scanner's rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "text/plain_xml_events.h"

namespace {

void ExpectTheParsersEvents(const std::string& text) {
    const auto scanned = emrclient::testing::ScannedEvents(text);
    if (scanned && scanned != emrclient::testing::ParsedEvents(text)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ExpectTheParsersEvents(text);
    ExpectTheParsersEvents("<r xmlns:p=\"u\">" + text + "</r>");
    return 0;
}
