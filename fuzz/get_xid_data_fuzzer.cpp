// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary text and xid values to GetXidData, the plain-text search.
#include <cstddef>
#include <cstdint>

#include "emrclient/emrclient.h"
#include "xid_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace emrclient::fuzz;
    XidArguments arguments(data, size);
    // The content is part of the text and only an apostrophe grows, by one byte, when cleaned.
    OutputBuffer buffer(2 * arguments.xmlLength + 1);
    std::int32_t code = GetXidData(arguments.xml.c_str(), arguments.xid.c_str(), buffer.data());
    CheckOutcome(code, {1, 101, 102, 103, 104, 105, 0}, buffer);
    return 0;
}
