// SPDX-License-Identifier: Apache-2.0
// Decoding an 8-bit text in pieces, as far as a reader has got, for the code pages whose bytes
// show XML's markup characters as they are, so the markup of the rest can be scanned in the
// bytes themselves, undecoded.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/code_page.h"
#include "platform/wide_string.h"

namespace emrclient::platform {

// How a code page's bytes carry the ASCII characters of XML markup.
enum class MarkupBytes {
    // Every byte below 0x80 is always a character of its own, itself (UTF-8, Latin-1, the
    // Windows single-byte tables): ASCII in the bytes and in the units is the same.
    Exact,
    // A byte of < > / ? ! - " ' is always a character of its own, itself, and every byte below
    // 0x80 that begins a character is itself; other bytes from 0x40 up may also end a
    // double-byte character (GBK's second bytes run from 0x40 to 0xFE), so a ']' in the
    // bytes is a ']' of the text only where a character begins.
    PunctuationExact,
};

//   auto decoder = OpenMarkupPieceDecoder(SystemAnsiCodePage());
//   if (decoder) { decoder->Decode(bytes, 4096, false, units); ...; decoder->Decode(rest,
//   restLength, true, units); }
//
// A text decoded in pieces gives the units DecodeAll gives for it whole, wherever it is cut.
// Only code pages that keep no state between characters, whose characters are at most two
// bytes and decode to at most one unit per byte, qualify: DecodeAll's room of one unit per
// byte then never runs out, so it never gives the empty text for a text a reader in pieces
// would see.
class PieceDecoder {
  public:
    virtual ~PieceDecoder() = default;

    virtual MarkupBytes markup() const = 0;
    // Appends the units of the next length bytes to out; a character cut by the end of the
    // piece is completed by the next one. last ends the text (a character left incomplete is
    // substituted, as DecodeAll does); the decoder then starts a new text.
    virtual void Decode(const char* bytes, std::size_t length, bool last, WideString& out) = 0;
};

// Null for a code page that does not qualify (decided once per code page) and on systems
// whose conversions cannot decode in pieces.
std::unique_ptr<PieceDecoder> OpenMarkupPieceDecoder(const CodePage& cp);

}  // namespace emrclient::platform
