// SPDX-License-Identifier: Apache-2.0
#include "text/conversions.h"

#include <atomic>
#include <cstring>

#include "text/unicode.h"

namespace emrclient {

namespace {

std::size_t WideLength(const char16_t* text) {
    return std::char_traits<char16_t>::length(text);
}

using unicode::IsHighSurrogate;
using unicode::IsLowSurrogate;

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

std::size_t WideToAnsiInto(const char16_t* text, char* out) {
    return WideToAnsiInto(std::u16string_view(text, WideLength(text)), out);
}

std::size_t WideToAnsiInto(std::u16string_view text, char* out) {
    const std::size_t written =
        platform::EncodeAllInto(platform::SystemAnsiCodePage(), text.data(), text.size(), out);
    out[written] = '\0';
    return written;
}

AnsiPieceEncoder::AnsiPieceEncoder(std::string& out, const platform::CodePage& cp)
    : codePage_(cp),
      pieceByPiece_(platform::EncodesPieceByPiece(cp)),
      stringOut_(std::in_place, out),
      out_(*stringOut_) {}

AnsiPieceEncoder::AnsiPieceEncoder(EncodedBytesOut& out, const platform::CodePage& cp)
    : codePage_(cp), pieceByPiece_(platform::EncodesPieceByPiece(cp)), out_(out) {}

char* AnsiPieceEncoder::StringOut::Room(std::size_t count) {
    if (scratch_.size() < count) {
        scratch_.resize(count);
    }
    return scratch_.data();
}

// Pieces encode independently as long as no character is cut in two, so a high surrogate at
// a piece's end waits for the unit after it.
void AnsiPieceEncoder::Append(const char16_t* units, std::size_t count) {
    if (!pieceByPiece_) {
        whole_.append(units, count);
        return;
    }
    if (count == 0) {
        return;
    }
    if (heldBack_ != 0) {
        const char16_t pair[2] = {heldBack_, units[0]};
        heldBack_ = 0;
        if (IsLowSurrogate(units[0])) {
            Encode(pair, 2);
            ++units;
            --count;
        } else {
            Encode(pair, 1);
        }
    }
    if (count > 0 && IsHighSurrogate(units[count - 1])) {
        heldBack_ = units[count - 1];
        --count;
    }
    Encode(units, count);
}

void AnsiPieceEncoder::Finish() {
    if (!pieceByPiece_) {
        Encode(whole_.data(), whole_.size());
        WideString().swap(whole_);
        return;
    }
    if (heldBack_ != 0) {
        const char16_t unit = heldBack_;
        heldBack_ = 0;
        Encode(&unit, 1);
    }
}

// Straight into the output's room: no string made for each piece, and the conversion's own
// path for ASCII runs.
void AnsiPieceEncoder::Encode(const char16_t* units, std::size_t count) {
    if (count == 0) {
        return;
    }
    char* room = out_.Room(platform::EncodedBytesBound(codePage_, count));
    out_.Commit(platform::EncodeAllInto(codePage_, units, count, room));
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
