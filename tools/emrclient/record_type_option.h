// SPDX-License-Identifier: Apache-2.0
// --type N of record and xml. The library reads the record type as a stream reads an int:
// "abc", "" and 4294967302 all read as 0 (the composite record) and "6x" as 6 (the
// temperature chart), so a mistyped number would fetch another record without a word. The
// option takes a decimal number in the library's range alone; --raw-type TEXT passes any
// text on, as a host program may.
#pragma once

#include <string>

namespace emrclient::cli {

// The number as the library reads it, in its plain decimal form ("-0012" -> "-12"); throws a
// usage error naming --type for anything else.
std::string RecordTypeArgument(const std::string& typed);

}  // namespace emrclient::cli
