// SPDX-License-Identifier: Apache-2.0
// ICU converters kept across calls, and what each code page's converter is like.
#pragma once

#include <unicode/ucnv.h>

#include <cstddef>
#include <string>

namespace emrclient::platform {

// Found once per code-page name: ICU's tables do not change while the process runs.
struct ConverterTraits {
    // False when ICU has no converter of the name; the rest is then meaningless.
    bool known = false;
    UConverterType type = UCNV_UNSUPPORTED_CONVERTER;
    // The most bytes one character encodes to.
    std::size_t maxCharSize = 0;
    // The converter keeps no state between characters and writes every ASCII character as its
    // own byte.
    bool writesAsciiAsItself = false;
    // The code page can carry the exports' texts (CarriesAsciiMarkup).
    bool carriesAsciiMarkup = false;
};

ConverterTraits TraitsOf(const std::string& name);

// A converter of the named code page for one use: an idle one of that name, or a new one;
// reset, and given back afterwards. Null when ICU does not know the name. The idle ones live
// in a capped process-wide pool (settings::kConverterPoolSlots), never in thread-local
// storage, and the library's stop sequence closes them.
class PooledConverter {
  public:
    explicit PooledConverter(const std::string& name);
    ~PooledConverter();
    PooledConverter(const PooledConverter&) = delete;
    PooledConverter& operator=(const PooledConverter&) = delete;

    UConverter* get() const { return converter_; }
    explicit operator bool() const { return converter_ != nullptr; }

  private:
    std::string name_;
    UConverter* converter_;
};

}  // namespace emrclient::platform
