// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary text and xid values to GetXidData2, which decodes and parses the text.
#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>

#include "emrclient/emrclient.h"
#include "xid_fuzz_input.h"

// The fuzzer links the library's objects without its load hook, so it starts Xerces-C itself,
// once for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace emrclient::fuzz;
    XidArguments arguments(data, size);
    // At most 2048 bytes and the terminator, whatever the text's length.
    OutputBuffer buffer(2049);
    std::int32_t code = GetXidData2(arguments.xml.c_str(), arguments.xid.c_str(), buffer.data());
    CheckOutcome(code, {0, 1}, buffer);
    return 0;
}
