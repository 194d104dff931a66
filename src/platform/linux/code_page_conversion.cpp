// Conversions through ICU converters, which substitute silently in both directions as the
// Windows conversions do: the code page's own substitute when encoding, U+FFFD (U+001A for
// some single-byte tables) when decoding.
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/code_page.h"

namespace emrclient::platform {

namespace {

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// Null when ICU does not know the code page.
Converter OpenConverter(const CodePage& cp) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(cp.converterName.c_str(), &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return converter;
}

int32_t Clamp(std::size_t count) {
    return static_cast<int32_t>(std::min<std::size_t>(count, INT32_MAX));
}

std::optional<std::string> Encode(UConverter* converter, const char16_t* text, std::size_t length,
                                  std::size_t capacity) {
    std::string result(capacity, '\0');
    UErrorCode status = U_ZERO_ERROR;
    // A result that fills the capacity exactly comes back unterminated; it still fits.
    int32_t written =
        ucnv_fromUChars(converter, result.data(), Clamp(capacity), text, Clamp(length), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(written));
    return result;
}

}  // namespace

std::optional<WideString> DecodeWithin(const CodePage& cp, const char* text, std::size_t length,
                                       std::size_t capacity) {
    Converter converter = OpenConverter(cp);
    if (!converter) {
        return std::nullopt;
    }
    WideString result(capacity, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = ucnv_toUChars(converter.get(), result.data(), Clamp(capacity), text,
                                    Clamp(length), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(written));
    return result;
}

std::optional<std::string> EncodeWithin(const CodePage& cp, const char16_t* text,
                                        std::size_t length, std::size_t capacity) {
    Converter converter = OpenConverter(cp);
    if (!converter) {
        return std::nullopt;
    }
    return Encode(converter.get(), text, length, capacity);
}

bool EncodesPieceByPiece(const CodePage& cp) {
    Converter converter = OpenConverter(cp);
    if (!converter) {
        return true;
    }
    switch (ucnv_getType(converter.get())) {
        case UCNV_SBCS:
        case UCNV_DBCS:
        case UCNV_MBCS:
        case UCNV_LATIN_1:
        case UCNV_UTF8:
        case UCNV_US_ASCII:
            return true;
        default:
            return false;
    }
}

// A byte never decodes to more than one UTF-16 unit.
WideString DecodeAll(const CodePage& cp, const char* text, std::size_t length) {
    return DecodeWithin(cp, text, length, length).value_or(WideString());
}

// A unit never encodes to more than the converter's longest character; a charset with shift
// states also needs room for the sequence that ends the text in its initial state, which ICU's
// bound for a whole string includes.
std::string EncodeAll(const CodePage& cp, const char16_t* text, std::size_t length) {
    Converter converter = OpenConverter(cp);
    if (!converter) {
        return std::string();
    }
    const std::size_t perUnit = static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get()));
    return Encode(converter.get(), text, length, (length + 10) * perUnit).value_or(std::string());
}

// ICU writes the converted bytes and, where the capacity leaves room, a terminator, nothing
// else; the capacity is EncodeAll's bound, which the caller's room covers.
std::size_t EncodeAllInto(const CodePage& cp, const char16_t* text, std::size_t length, char* out) {
    Converter converter = OpenConverter(cp);
    if (!converter) {
        return 0;
    }
    const std::size_t perUnit = static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get()));
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(converter.get(), out, Clamp((length + 10) * perUnit),
                                            text, Clamp(length), &status);
    return U_FAILURE(status) ? 0 : static_cast<std::size_t>(written);
}

}  // namespace emrclient::platform
