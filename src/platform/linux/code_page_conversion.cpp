// Conversions through ICU converters, which substitute silently in both directions as the
// Windows conversions do: the code page's own substitute when encoding, U+FFFD (U+001A for
// some single-byte tables) when decoding.
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

namespace {

// ASCII runs shorter than this go to the converter with the text around them: a converter
// call has a fixed cost, and a record's markup is mostly long runs anyway.
constexpr std::size_t kAsciiRunUnits = 16;
// What the converter writes before it is copied out; small enough to stay in the cache.
constexpr std::size_t kScratchBytes = 16 << 10;

// A converter that keeps no state between characters and writes every ASCII character as its
// own byte: a text cut before and after an ASCII run encodes, piece by piece, to the bytes of
// the whole (EncodesPieceByPiece's rule; no character is cut), and the run needs no converter.
bool WritesAsciiAsItself(UConverter* converter) {
    switch (ucnv_getType(converter)) {
        case UCNV_SBCS:
        case UCNV_MBCS:
        case UCNV_LATIN_1:
        case UCNV_UTF8:
        case UCNV_US_ASCII:
            break;
        default:
            return false;
    }
    char16_t ascii[127];
    for (std::size_t i = 0; i < 127; ++i) {
        ascii[i] = static_cast<char16_t>(i + 1);
    }
    char bytes[2 * 127];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(converter, bytes, sizeof bytes, ascii, 127, &status);
    if (U_FAILURE(status) || written != 127) {
        return false;
    }
    for (std::size_t i = 0; i < 127; ++i) {
        if (bytes[i] != static_cast<char>(ascii[i])) {
            return false;
        }
    }
    return true;
}

// The end of the run of units below 0x80 that starts at at; four units at a time while it can.
std::size_t AsciiRunEnd(const char16_t* text, std::size_t at, std::size_t length) {
    constexpr std::uint64_t kHighBits = 0xFF80FF80FF80FF80u;
    while (at + 4 <= length) {
        std::uint64_t four;
        std::memcpy(&four, text + at, sizeof four);
        if ((four & kHighBits) != 0) {
            break;
        }
        at += 4;
    }
    while (at < length && text[at] < 0x80) {
        ++at;
    }
    return at;
}

// One piece through the converter, appended at out + written; false when the converter failed.
// ICU may write into its target beyond the bytes it reports (ISO-8859-1 does), so it writes
// into a small buffer of the converter's own, never into out: out receives exactly the
// reported bytes. The converter streams a piece of any length through that buffer, its
// state carried from one round to the next, so the bytes are those of one call over the
// whole piece.
bool EncodePiece(UConverter* converter, const char16_t* text, std::size_t length,
                 std::vector<char>& scratch, char* out, std::size_t& written) {
    if (length == 0) {
        return true;
    }
    ucnv_resetFromUnicode(converter);
    const UChar* source = text;
    const UChar* const sourceLimit = text + length;
    for (;;) {
        char* target = scratch.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, scratch.data() + scratch.size(), &source, sourceLimit,
                         nullptr, true, &status);
        const auto count = static_cast<std::size_t>(target - scratch.data());
        std::memcpy(out + written, scratch.data(), count);
        written += count;
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            return U_SUCCESS(status);
        }
    }
}

// Long ASCII runs copied, everything between them converted.
std::size_t EncodeAroundAsciiRuns(UConverter* converter, const char16_t* text, std::size_t length,
                                  std::vector<char>& scratch, char* out) {
    std::size_t written = 0;
    std::size_t pending = 0;
    std::size_t at = 0;
    while (at < length) {
        if (text[at] >= 0x80) {
            ++at;
            continue;
        }
        const std::size_t end = AsciiRunEnd(text, at, length);
        if (end - at >= kAsciiRunUnits) {
            if (!EncodePiece(converter, text + pending, at - pending, scratch, out, written)) {
                return 0;
            }
            char* const run = out + written;
            for (std::size_t i = 0; i < end - at; ++i) {
                run[i] = static_cast<char>(text[at + i]);
            }
            written += end - at;
            pending = end;
        }
        at = end;
    }
    if (!EncodePiece(converter, text + pending, length - pending, scratch, out, written)) {
        return 0;
    }
    return written;
}

}  // namespace

// As EncodeAll, a text is taken up to the most units ICU takes in one call.
std::size_t EncodeAllInto(const CodePage& cp, const char16_t* text, std::size_t length, char* out) {
    Converter converter = OpenConverter(cp);
    if (!converter) {
        return 0;
    }
    length = std::min<std::size_t>(length, INT32_MAX);
    const std::size_t perUnit = static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get()));
    std::vector<char> scratch(std::min((length + 10) * perUnit, kScratchBytes));
    if (WritesAsciiAsItself(converter.get())) {
        return EncodeAroundAsciiRuns(converter.get(), text, length, scratch, out);
    }
    std::size_t written = 0;
    return EncodePiece(converter.get(), text, length, scratch, out, written) ? written : 0;
}

}  // namespace emrclient::platform
