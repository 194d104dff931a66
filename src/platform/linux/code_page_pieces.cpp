// SPDX-License-Identifier: Apache-2.0
// Decoding in pieces through ICU's streaming conversion, which carries a character cut by a
// piece's end over to the next piece, so the pieces give the units of one whole conversion.
// Whether a code page qualifies is probed once, from its own table.
#include "platform/code_page_pieces.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/converter_cache.h"

namespace emrclient::platform {

namespace {

// The units of a few bytes converted on their own, from the converter's initial state.
std::u16string DecodeSmall(UConverter* converter, std::string_view bytes) {
    ucnv_resetToUnicode(converter);
    char16_t units[8];
    UChar* target = units;
    const char* source = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, units + 8, &source, bytes.data() + bytes.size(), nullptr,
                   true, &status);
    if (U_FAILURE(status)) {
        // More than 8 units from two bytes: no such code page qualifies.
        return std::u16string(9, u'\0');
    }
    return std::u16string(units, static_cast<std::size_t>(target - units));
}

// The ASCII characters a scan of markup compares with.
constexpr std::u16string_view kMarkupUnits = u"<>/?!-\"'[]CDAT";
// Those of them whose bytes must never be part of another character.
constexpr std::string_view kPunctuation = "<>/?!-\"'";

bool IsMarkupUnit(char16_t unit) {
    return kMarkupUnits.find(unit) != std::u16string_view::npos;
}

// A byte from 0x80 up, alone: one unit, never a markup character (a lone first byte of a
// double-byte character decodes to a substitute).
bool HighByteAloneIsNoMarkup(UConverter* converter, char byte) {
    const std::u16string units = DecodeSmall(converter, std::string_view(&byte, 1));
    return units.size() == 1 && !IsMarkupUnit(units[0]);
}

// A byte from 0x80 up followed by second: at most two units, no markup character but the
// second byte's own, and the punctuation (or, for Exact, every ASCII byte) never taken into
// the first byte's character.
bool PairKeepsMarkup(UConverter* converter, char first, char second, bool& asciiExact) {
    const char pair[2] = {first, second};
    const std::u16string units = DecodeSmall(converter, std::string_view(pair, 2));
    if (units.size() > 2) {
        return false;
    }
    const auto secondUnsigned = static_cast<unsigned char>(second);
    const bool secondStandsAlone =
        units.size() == 2 && units[1] == secondUnsigned && !IsMarkupUnit(units[0]);
    if (secondUnsigned < 0x80 && !secondStandsAlone) {
        asciiExact = false;
    }
    if (kPunctuation.find(second) != std::string_view::npos) {
        return secondStandsAlone;
    }
    // Either one character of both bytes, or the second byte's own unit after the first's.
    return units.size() == 1
               ? !IsMarkupUnit(units[0])
               : !IsMarkupUnit(units[0]) &&
                     (secondUnsigned < 0x80 ? units[1] == secondUnsigned : !IsMarkupUnit(units[1]));
}

// The probe of a table: what every single byte and every pair that begins with a first byte
// decodes to. A byte below 0x80 must decode to itself and begin no longer character (not
// among the table's first bytes).
std::optional<MarkupBytes> ProbeTable(UConverter* converter) {
    UBool starters[256];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_getStarters(converter, starters, &status);
    const bool knowsStarters = U_SUCCESS(status);
    for (int byte = 1; byte < 0x80; ++byte) {
        const char c = static_cast<char>(byte);
        if (DecodeSmall(converter, std::string_view(&c, 1)) != std::u16string(1, char16_t(byte)) ||
            (knowsStarters && starters[byte])) {
            return std::nullopt;
        }
    }
    bool asciiExact = true;
    for (int first = 0x80; first < 0x100; ++first) {
        const char c = static_cast<char>(first);
        if (!HighByteAloneIsNoMarkup(converter, c)) {
            return std::nullopt;
        }
        if (knowsStarters && !starters[first]) {
            continue;
        }
        for (int second = 1; second < 0x100; ++second) {
            if (!PairKeepsMarkup(converter, c, static_cast<char>(second), asciiExact)) {
                return std::nullopt;
            }
        }
    }
    return asciiExact ? MarkupBytes::Exact : MarkupBytes::PunctuationExact;
}

std::optional<MarkupBytes> Probe(const CodePage& cp) {
    const PooledConverter converter(cp.converterName);
    if (!converter) {
        return std::nullopt;
    }
    const UConverterType type = ucnv_getType(converter.get());
    switch (type) {
        case UCNV_UTF8:
        case UCNV_LATIN_1:
        case UCNV_US_ASCII:
            // ASCII bytes are ASCII characters and never part of a longer sequence; a
            // malformed sequence gives one substitute for at least one byte.
            return MarkupBytes::Exact;
        case UCNV_SBCS:
        case UCNV_DBCS:
        case UCNV_MBCS:
            break;
        default:
            // Shift states (ISO-2022, EBCDIC with SO/SI), four-byte GB 18030, UTF-16/32, …
            return std::nullopt;
    }
    if (ucnv_getMinCharSize(converter.get()) != 1 || ucnv_getMaxCharSize(converter.get()) > 2) {
        return std::nullopt;
    }
    return ProbeTable(converter.get());
}

// One probe per code page for the life of the process.
std::optional<MarkupBytes> MarkupBytesOf(const CodePage& cp) {
    static std::mutex mutex;
    static std::map<std::string, std::optional<MarkupBytes>> known;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = known.find(cp.converterName);
    if (found == known.end()) {
        found = known.emplace(cp.converterName, Probe(cp)).first;
    }
    return found->second;
}

// Its converter comes from the pool the other conversions use, so a call pays no opening.
class IcuPieceDecoder final : public PieceDecoder {
  public:
    IcuPieceDecoder(const std::string& name, MarkupBytes markup)
        : converter_(name), markup_(markup) {}

    bool opened() const { return static_cast<bool>(converter_); }

    MarkupBytes markup() const override { return markup_; }

    // No piece gives more units than it has bytes, with one more for a character the last
    // piece left open; the room for them is made first and given back after.
    void Decode(const char* bytes, std::size_t length, bool last, WideString& out) override {
        const char* source = bytes;
        const char* const sourceLimit = bytes + length;
        for (;;) {
            const std::size_t before = out.size();
            const std::size_t room = static_cast<std::size_t>(sourceLimit - source) + 8;
            out.resize(before + room);
            UChar* target = out.data() + before;
            UErrorCode status = U_ZERO_ERROR;
            ucnv_toUnicode(converter_.get(), &target, out.data() + before + room, &source,
                           sourceLimit, nullptr, last, &status);
            out.resize(static_cast<std::size_t>(target - out.data()));
            if (status != U_BUFFER_OVERFLOW_ERROR) {
                return;
            }
        }
    }

  private:
    PooledConverter converter_;
    MarkupBytes markup_;
};

}  // namespace

std::unique_ptr<PieceDecoder> OpenMarkupPieceDecoder(const CodePage& cp) {
    const std::optional<MarkupBytes> markup = MarkupBytesOf(cp);
    if (!markup) {
        return nullptr;
    }
    auto decoder = std::make_unique<IcuPieceDecoder>(cp.converterName, *markup);
    if (!decoder->opened()) {
        return nullptr;
    }
    return decoder;
}

}  // namespace emrclient::platform
