#include "text/conversions.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace emrclient {

namespace {

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// A converter that substitutes silently in both directions, as the platform conversions do:
// the code page's own substitute when encoding, U+FFFD (or U+001A for single-byte tables)
// when decoding. Null when the code page is unknown.
Converter OpenConverter(const platform::CodePage& cp) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(cp.converterName.c_str(), &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return converter;
}

std::size_t WideLength(const char16_t* text) {
    return std::char_traits<char16_t>::length(text);
}

// Decodes length bytes into at most capacity units (terminator not counted); nullopt when the
// converter is unknown or the output does not fit.
std::optional<WideString> Decode(const char* text, std::size_t length,
                                 const platform::CodePage& cp, std::size_t capacity) {
    Converter converter = OpenConverter(cp);
    if (!converter) {
        return std::nullopt;
    }
    WideString result(capacity, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = ucnv_toUChars(converter.get(), result.data(),
                                    static_cast<int32_t>(capacity), text,
                                    static_cast<int32_t>(length), &status);
    // A result that fills the capacity exactly comes back unterminated; it still fits.
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(written));
    return result;
}

// Encodes length units into at most capacity bytes (terminator not counted); nullopt when the
// output does not fit.
std::optional<std::string> Encode(UConverter* converter, const char16_t* text,
                                  std::size_t length, std::size_t capacity) {
    std::string result(capacity, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = ucnv_fromUChars(converter, result.data(), static_cast<int32_t>(capacity),
                                      text, static_cast<int32_t>(length), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(written));
    return result;
}

// Exact-size conversions for the boundary pair: a byte never decodes to more than one unit,
// and a unit never encodes to more than the converter's longest character. The budget
// includes the terminator, so every result fits.
WideString DecodeAll(const char* text, const platform::CodePage& cp) {
    std::size_t length = std::strlen(text);
    return Decode(text, length, cp, length).value_or(WideString());
}

std::string EncodeAll(const char16_t* text, const platform::CodePage& cp) {
    Converter converter = OpenConverter(cp);
    if (!converter) {
        return std::string();
    }
    std::size_t length = WideLength(text);
    std::size_t capacity = std::min<std::size_t>(
        length * static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get())), INT32_MAX);
    return Encode(converter.get(), text, length, capacity).value_or(std::string());
}

std::optional<std::string> EncodeWithin(const char16_t* text, std::size_t length,
                                        const platform::CodePage& cp, std::size_t capacity) {
    Converter converter = OpenConverter(cp);
    if (!converter) {
        return std::nullopt;
    }
    return Encode(converter.get(), text, length, capacity);
}

using Lookup = platform::CodePage (*)();

platform::CodePage ChooseLookup();

// Holds the choosing step until the first call stores the lookup it settles on. Linux offers
// one lookup, the charset of the thread's locale.
std::atomic<Lookup> codePageLookup{&ChooseLookup};

platform::CodePage ChooseLookup() {
    Lookup chosen = &platform::ThreadLocaleCodePage;
    codePageLookup.exchange(chosen);
    return chosen();
}

}  // namespace

WideString AnsiToWide(const char* text) { return DecodeAll(text, platform::SystemAnsiCodePage()); }

std::string WideToAnsi(const char16_t* text) {
    return EncodeAll(text, platform::SystemAnsiCodePage());
}

platform::CodePage GetThreadAnsiCodePage() { return codePageLookup.load()(); }

std::optional<std::string> WideToThreadAnsi(const char16_t* text, const platform::CodePage& cp) {
    std::size_t units = WideLength(text);
    if (!FitsThreadConversion(units)) {
        return std::nullopt;
    }
    std::size_t n = units + 1;
    // Two bytes per unit, terminator included: enough for any single- or double-byte code
    // page, too little for some texts in a code page with three-byte characters.
    return EncodeWithin(text, n - 1, cp, 2 * n - 1);
}

std::optional<WideString> ThreadAnsiToWide(const char* text, const platform::CodePage& cp) {
    std::size_t bytes = std::strlen(text);
    if (!FitsThreadConversion(bytes)) {
        return std::nullopt;
    }
    std::size_t n = bytes + 1;
    return Decode(text, n - 1, cp, n - 1);
}

}  // namespace emrclient
