// SPDX-License-Identifier: Apache-2.0
// The code pages of the platform and its conversion facility. Linux stands in for Windows'
// ANSI code pages with ICU converters; Windows uses its own code pages and conversions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/wide_string.h"

namespace emrclient::platform {

struct CodePage {
#ifdef _WIN32
    // A Windows code page number, or CP_ACP / CP_THREAD_ACP.
    unsigned int number = 0;
#else
    // The code page as ICU names it.
    std::string converterName;
#endif
};

// The system ANSI code page. Linux reads settings::kAnsiCodePageVariable once, at the first
// call; a value that names no code page ICU has gives settings::kDefaultAnsiCodePage, and one
// line on standard error says so.
const CodePage& SystemAnsiCodePage();

// A lookup of the calling thread's code page; runs on every call.
using ThreadCodePageLookup = CodePage (*)();
// The lookup this platform offers (where there are two, the one that fits the system).
ThreadCodePageLookup ChooseThreadCodePageLookup();

// Whole-text conversions: what has no counterpart is substituted, never reported.
WideString DecodeAll(const CodePage& cp, const char* text, std::size_t length);
std::string EncodeAll(const CodePage& cp, const char16_t* text, std::size_t length);
// EncodeAll's bytes written into out instead, which has room for them and one byte more;
// gives their count. No byte of out behind them and that one byte is written.
#ifdef _WIN32
// Through EncodeAll's string for now; Windows' conversion can write into out itself.
inline std::size_t EncodeAllInto(const CodePage& cp, const char16_t* text, std::size_t length,
                                 char* out) {
    const std::string encoded = EncodeAll(cp, text, length);
    encoded.copy(out, encoded.size());
    return encoded.size();
}
#else
std::size_t EncodeAllInto(const CodePage& cp, const char16_t* text, std::size_t length, char* out);
#endif

// Room enough for EncodeAllInto's bytes of length units and its one byte more.
std::size_t EncodedBytesBound(const CodePage& cp, std::size_t length);

// True when texts encode the same in pieces as whole, provided no character is cut in two:
// the code page keeps no state from one character to the next (no shift states, no
// byte-order mark written at the start).
bool EncodesPieceByPiece(const CodePage& cp);

// Conversions within a budget of capacity units or bytes (terminator not counted); nothing
// when the result would not fit or the conversion fails.
std::optional<WideString> DecodeWithin(const CodePage& cp, const char* text, std::size_t length,
                                       std::size_t capacity);
std::optional<std::string> EncodeWithin(const CodePage& cp, const char16_t* text,
                                        std::size_t length, std::size_t capacity);

}  // namespace emrclient::platform
