// SPDX-License-Identifier: Apache-2.0
// Whether a code page can carry the exports' texts: zero-terminated 8-bit strings whose markup
// (tags, quotes, the xid value's digits) is ASCII. UTF-16 and UTF-32 put zero bytes in every
// ASCII character, EBCDIC moves the ASCII characters to other bytes, and BOCU-1, SCSU, UTF-7,
// HZ and ISO-2022 write them depending on what came before: with any of these a host's text
// is cut at its first character or its markup is lost.
//
// Shared, header-only, with the command-line host, which must refuse exactly the code pages
// the library refuses.
#pragma once

#include <unicode/ucnv.h>

#include <cstddef>

namespace emrclient::platform {

// True when tab, line feed, carriage return and every printable ASCII character is its own
// byte both ways, with no state between characters. (The other C0 controls and DEL carry no
// markup, and some tables of Windows code pages, 932's among them, exchange a few of them.)
// The converter is reset before and after.
inline bool CarriesAsciiMarkup(UConverter* converter) {
    switch (ucnv_getType(converter)) {
        case UCNV_ISO_2022:
        case UCNV_HZ:
        case UCNV_UTF7:
        case UCNV_IMAP_MAILBOX:
        case UCNV_SCSU:
        case UCNV_BOCU1:
        case UCNV_EBCDIC_STATEFUL:
            return false;
        default:
            break;
    }
    constexpr std::size_t kMarkup = 3 + 0x7F - 0x20;
    UChar units[kMarkup] = {u'\t', u'\n', u'\r'};
    for (std::size_t i = 3; i < kMarkup; ++i) {
        units[i] = static_cast<UChar>(0x20 + i - 3);
    }
    char bytes[4 * kMarkup];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const int32_t written = ucnv_fromUChars(converter, bytes, sizeof bytes, units,
                                            static_cast<int32_t>(kMarkup), &status);
    bool itself = U_SUCCESS(status) && written == static_cast<int32_t>(kMarkup);
    for (std::size_t i = 0; itself && i < kMarkup; ++i) {
        itself = static_cast<unsigned char>(bytes[i]) == units[i];
    }
    UChar decoded[2 * kMarkup];
    ucnv_reset(converter);
    const int32_t read = itself ? ucnv_toUChars(converter, decoded, 2 * kMarkup, bytes,
                                                static_cast<int32_t>(kMarkup), &status)
                                : 0;
    itself = itself && U_SUCCESS(status) && read == static_cast<int32_t>(kMarkup);
    for (std::size_t i = 0; itself && i < kMarkup; ++i) {
        itself = decoded[i] == units[i];
    }
    ucnv_reset(converter);
    return itself;
}

}  // namespace emrclient::platform
