#include "text/conversions.h"

#include <atomic>
#include <cstring>

namespace emrclient {

namespace {

std::size_t WideLength(const char16_t* text) {
    return std::char_traits<char16_t>::length(text);
}

platform::CodePage ChooseLookup();

// Holds the choosing step until the first call stores the lookup it settles on; the lookup
// itself runs on every call, so a change of the thread's locale is seen at once.
std::atomic<platform::ThreadCodePageLookup> codePageLookup{&ChooseLookup};

platform::CodePage ChooseLookup() {
    platform::ThreadCodePageLookup chosen = platform::ChooseThreadCodePageLookup();
    codePageLookup.exchange(chosen);
    return chosen();
}

}  // namespace

WideString AnsiToWide(const char* text) {
    return platform::DecodeAll(platform::SystemAnsiCodePage(), text, std::strlen(text));
}

std::string WideToAnsi(const char16_t* text) {
    return platform::EncodeAll(platform::SystemAnsiCodePage(), text, WideLength(text));
}

platform::CodePage GetThreadAnsiCodePage() {
    return codePageLookup.load()();
}

std::optional<std::string> WideToThreadAnsi(const char16_t* text, const platform::CodePage& cp) {
    std::size_t units = WideLength(text);
    if (!FitsThreadConversion(units)) {
        return std::nullopt;
    }
    // Two bytes per unit, terminator included: enough for any single- or double-byte code
    // page, too little for some texts in a code page with three-byte characters.
    return platform::EncodeWithin(cp, text, units, 2 * (units + 1) - 1);
}

std::optional<WideString> ThreadAnsiToWide(const char* text, const platform::CodePage& cp) {
    std::size_t bytes = std::strlen(text);
    if (!FitsThreadConversion(bytes)) {
        return std::nullopt;
    }
    // A byte never converts to more than one unit, so this budget always suffices.
    return platform::DecodeWithin(cp, text, bytes, bytes);
}

}  // namespace emrclient
