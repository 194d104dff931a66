// SPDX-License-Identifier: Apache-2.0
// An 8-bit text of the system ANSI code page that a parser reads as UTF-16, decoded piece by
// piece only as far as the parser has read; what lies beyond can be scanned for its markup in
// the bytes themselves.
#pragma once

#include <xercesc/sax/InputSource.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/code_page_pieces.h"
#include "platform/wide_string.h"

namespace emrclient {

//   auto text = AnsiTextInPieces::Open(xml);       // null: decode the whole text instead
//   auto source = text->MakeInputSource();         // names UTF-16 as its encoding
//   parser.parse(*source);                         // decodes as the parser reads
//
// The units are AnsiToWide's for the same text, however far it is read.
class AnsiTextInPieces {
  public:
    // Null for a code page whose bytes do not show markup as it is (OpenMarkupPieceDecoder).
    static std::unique_ptr<AnsiTextInPieces> Open(
        const char* text, const platform::CodePage& cp = platform::SystemAnsiCodePage());

    // What one piece decodes: a few pages, so a match near the start is found after decoding
    // little more than the text up to it. A piece ends before its last '<', where a character
    // begins, unless it holds none.
    static constexpr std::size_t kPieceBytes = 16 << 10;

    // decoder is cp's, at the start of a text; pieceBytes other than kPieceBytes are for tests.
    AnsiTextInPieces(std::string_view bytes, const platform::CodePage& cp,
                     std::unique_ptr<platform::PieceDecoder> decoder,
                     std::size_t pieceBytes = kPieceBytes);
    AnsiTextInPieces(const AnsiTextInPieces&) = delete;
    AnsiTextInPieces& operator=(const AnsiTextInPieces&) = delete;

    // A source of the text in UTF-16 for one parse; the text outlives it and its stream.
    std::unique_ptr<xercesc::InputSource> MakeInputSource();

    // The units decoded so far.
    const WideString& decoded() const { return decoded_; }
    // Decodes the next piece; false when the whole text is decoded.
    bool DecodeMore();
    // The whole text's units.
    const WideString& Whole();
    // At least the bytes of the whole text's units, without decoding them: a code page that
    // qualifies gives at most one unit per byte.
    std::size_t MaxUtf16Bytes() const { return bytes_.size() * sizeof(char16_t); }

    // MaxNestingRise of what follows the first units units, found in the bytes; nothing when
    // those units do not end with a '>' (whose byte tells where they end in the bytes).
    std::optional<std::size_t> RiseAfter(std::size_t units);

  private:
    std::string_view bytes_;
    platform::CodePage codePage_;
    std::unique_ptr<platform::PieceDecoder> decoder_;
    std::size_t pieceBytes_;
    // Bytes decoded so far.
    std::size_t read_ = 0;
    WideString decoded_;
    // Where each piece's units and bytes begin. A piece's first unit may be a character (or
    // the substitute for one) that began in the piece before, never a '>', which is always a
    // byte and a character of its own.
    struct PieceStart {
        std::size_t unit;
        std::size_t byte;
    };
    std::vector<PieceStart> pieceStarts_;
};

}  // namespace emrclient
