// SPDX-License-Identifier: Apache-2.0
// Conversions through ICU converters, which substitute silently in both directions as the
// Windows conversions do: the code page's own substitute when encoding, U+FFFD (U+001A for
// some single-byte tables) when decoding.
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/code_page.h"
#include "platform/linux/converter_cache.h"

namespace emrclient::platform {

namespace {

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

// Every byte is the character of the same value: no converter is needed.
std::optional<WideString> DecodeLatin1(const char* text, std::size_t length, std::size_t capacity) {
    const auto count = static_cast<std::size_t>(Clamp(length));
    if (count > static_cast<std::size_t>(Clamp(capacity))) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    return WideString(bytes, bytes + count);
}

}  // namespace

std::optional<WideString> DecodeWithin(const CodePage& cp, const char* text, std::size_t length,
                                       std::size_t capacity) {
    const ConverterTraits traits = TraitsOf(cp.converterName);
    if (!traits.known) {
        return std::nullopt;
    }
    if (traits.type == UCNV_LATIN_1) {
        return DecodeLatin1(text, length, capacity);
    }
    const PooledConverter converter(cp.converterName);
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
    if (!TraitsOf(cp.converterName).known) {
        return std::nullopt;
    }
    const PooledConverter converter(cp.converterName);
    if (!converter) {
        return std::nullopt;
    }
    return Encode(converter.get(), text, length, capacity);
}

bool EncodesPieceByPiece(const CodePage& cp) {
    const ConverterTraits traits = TraitsOf(cp.converterName);
    if (!traits.known) {
        return true;
    }
    switch (traits.type) {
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
    const ConverterTraits traits = TraitsOf(cp.converterName);
    if (!traits.known) {
        return std::string();
    }
    const PooledConverter converter(cp.converterName);
    if (!converter) {
        return std::string();
    }
    return Encode(converter.get(), text, length, (length + 10) * traits.maxCharSize)
        .value_or(std::string());
}

namespace {

// ASCII runs shorter than this go to the converter with the text around them: a converter
// call has a fixed cost, and a record's markup is mostly long runs anyway. Fewer, larger calls
// cost more: ICU's cost is mostly per unit, and an ASCII unit costs it more than a copy does
// (a 2 KiB record in code page 936 cost the least at 10 to 16; at 32, 64 or in one call more).
constexpr std::size_t kAsciiRunUnits = 16;
// What the converter writes before it is copied out; small enough to stay in the cache.
constexpr std::size_t kScratchBytes = 16 << 10;

// The scratch buffer, left unfilled: only the bytes the converter reports are read from it.
class Scratch {
  public:
    explicit Scratch(std::size_t size) : bytes_(new char[size]), size_(size) {}
    char* begin() const { return bytes_.get(); }
    char* end() const { return bytes_.get() + size_; }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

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

// Where the first four units below 0x80 in a row at a multiple of four units from at begin;
// length when there are none. Any ASCII run of kAsciiRunUnits or more holds such four, so the
// text between long runs is passed over four units at a time, however often short runs (the
// spaces of a Chinese text) break it.
std::size_t NextAsciiQuad(const char16_t* text, std::size_t at, std::size_t length) {
    constexpr std::uint64_t kHighBits = 0xFF80FF80FF80FF80u;
    for (; at + 4 <= length; at += 4) {
        std::uint64_t four;
        std::memcpy(&four, text + at, sizeof four);
        if ((four & kHighBits) == 0) {
            return at;
        }
    }
    return length;
}

// One piece through the converter, appended at out + written; false when the converter failed.
// ICU may write into its target beyond the bytes it reports (ISO-8859-1 does), so it writes
// into a small buffer of the converter's own, never into out: out receives exactly the
// reported bytes. The converter streams a piece of any length through that buffer, its
// state carried from one round to the next, so the bytes are those of one call over the
// whole piece.
bool EncodePiece(UConverter* converter, const char16_t* text, std::size_t length, Scratch& scratch,
                 char* out, std::size_t& written) {
    if (length == 0) {
        return true;
    }
    ucnv_resetFromUnicode(converter);
    const UChar* source = text;
    const UChar* const sourceLimit = text + length;
    for (;;) {
        char* target = scratch.begin();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, scratch.end(), &source, sourceLimit, nullptr, true,
                         &status);
        const auto count = static_cast<std::size_t>(target - scratch.begin());
        std::memcpy(out + written, scratch.begin(), count);
        written += count;
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            return U_SUCCESS(status);
        }
    }
}

// Long ASCII runs copied, everything between them converted: for a converter that writes ASCII
// as itself (ConverterTraits), the pieces encode to the bytes of the whole.
std::size_t EncodeAroundAsciiRuns(UConverter* converter, const char16_t* text, std::size_t length,
                                  Scratch& scratch, char* out) {
    static_assert(kAsciiRunUnits >= 4 + 3, "a long run must hold four units at every offset");
    std::size_t written = 0;
    std::size_t pending = 0;
    std::size_t at = 0;
    while ((at = NextAsciiQuad(text, at, length)) != length) {
        std::size_t start = at;
        while (start > pending && text[start - 1] < 0x80) {
            --start;
        }
        const std::size_t end = AsciiRunEnd(text, at, length);
        if (end - start >= kAsciiRunUnits) {
            if (!EncodePiece(converter, text + pending, start - pending, scratch, out, written)) {
                return 0;
            }
            char* const run = out + written;
            for (std::size_t i = 0; i < end - start; ++i) {
                run[i] = static_cast<char>(text[start + i]);
            }
            written += end - start;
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

std::size_t EncodedBytesBound(const CodePage& cp, std::size_t length) {
    return (length + 10) * std::max<std::size_t>(TraitsOf(cp.converterName).maxCharSize, 1) + 1;
}

// As EncodeAll, a text is taken up to the most units ICU takes in one call.
std::size_t EncodeAllInto(const CodePage& cp, const char16_t* text, std::size_t length, char* out) {
    const ConverterTraits traits = TraitsOf(cp.converterName);
    if (!traits.known) {
        return 0;
    }
    const PooledConverter converter(cp.converterName);
    if (!converter) {
        return 0;
    }
    length = std::min<std::size_t>(length, INT32_MAX);
    Scratch scratch(std::min((length + 10) * traits.maxCharSize, kScratchBytes));
    if (traits.writesAsciiAsItself) {
        return EncodeAroundAsciiRuns(converter.get(), text, length, scratch, out);
    }
    std::size_t written = 0;
    return EncodePiece(converter.get(), text, length, scratch, out, written) ? written : 0;
}

}  // namespace emrclient::platform
