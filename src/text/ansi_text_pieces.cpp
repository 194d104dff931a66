// SPDX-License-Identifier: Apache-2.0
#include "text/ansi_text_pieces.h"

#include <xercesc/util/BinInputStream.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "text/native_utf16.h"
#include "text/nesting_rise.h"

namespace emrclient {

namespace {

// Hands the parser the text's units as bytes, decoding a piece whenever it has handed out all
// decoded so far.
class PieceStream final : public xercesc::BinInputStream {
  public:
    explicit PieceStream(AnsiTextInPieces& text) : text_(text) {}

    XMLFilePos curPos() const override { return handed_ * sizeof(char16_t); }

    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        while (handed_ == text_.decoded().size()) {
            if (!text_.DecodeMore()) {
                return 0;
            }
        }
        // Whole units only: the parser takes a unit cut in two as two broken halves.
        const std::size_t units =
            std::min(text_.decoded().size() - handed_, maxToRead / sizeof(char16_t));
        std::memcpy(toFill, text_.decoded().data() + handed_, units * sizeof(char16_t));
        handed_ += units;
        return units * sizeof(char16_t);
    }

    const XMLCh* getContentType() const override { return nullptr; }

  private:
    AnsiTextInPieces& text_;
    std::size_t handed_ = 0;
};

class PieceInputSource final : public xercesc::InputSource {
  public:
    explicit PieceInputSource(AnsiTextInPieces& text) : text_(text) {
        // Named on the input source, the encoding wins over any a declaration in the text
        // names.
        setEncoding(kNativeUtf16);
    }

    xercesc::BinInputStream* makeStream() const override {
        return new (getMemoryManager()) PieceStream(text_);
    }

  private:
    AnsiTextInPieces& text_;
};

}  // namespace

std::unique_ptr<AnsiTextInPieces> AnsiTextInPieces::Open(const char* text,
                                                         const platform::CodePage& cp) {
    std::unique_ptr<platform::PieceDecoder> decoder = platform::OpenMarkupPieceDecoder(cp);
    if (!decoder) {
        return nullptr;
    }
    // As AnsiToWide, which converts at most what ICU takes in one call.
    const std::size_t length = std::min<std::size_t>(std::strlen(text), INT32_MAX);
    return std::make_unique<AnsiTextInPieces>(std::string_view(text, length), cp,
                                              std::move(decoder));
}

AnsiTextInPieces::AnsiTextInPieces(std::string_view bytes, const platform::CodePage& cp,
                                   std::unique_ptr<platform::PieceDecoder> decoder,
                                   std::size_t pieceBytes)
    : bytes_(bytes),
      codePage_(cp),
      decoder_(std::move(decoder)),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {
    // Room for the whole text at once, before the parser allocates: no unit is copied twice
    // while the text grows, and the block lies below the parser's, so that giving back the
    // parser's does not shrink the heap under it (a block freed at the heap's top is returned
    // to the system, and the next call faults its pages in again).
    decoded_.reserve(bytes_.size() + 8);
}

std::unique_ptr<xercesc::InputSource> AnsiTextInPieces::MakeInputSource() {
    return std::make_unique<PieceInputSource>(*this);
}

bool AnsiTextInPieces::DecodeMore() {
    if (decoder_ == nullptr) {
        return false;
    }
    std::size_t end = std::min(bytes_.size(), read_ + pieceBytes_);
    // The last '<' of the piece past its first byte, looked for in the piece alone: a text
    // with no '<' for megabytes costs one look at each byte, not one at every earlier byte.
    if (end < bytes_.size() && end - read_ > 1) {
        const std::size_t open = bytes_.substr(read_ + 1, end - read_ - 1).rfind('<');
        if (open != std::string_view::npos) {
            end = read_ + 1 + open;
        }
    }
    const bool last = end == bytes_.size();
    pieceStarts_.push_back(PieceStart{decoded_.size(), read_});
    decoder_->Decode(bytes_.data() + read_, end - read_, last, decoded_);
    read_ = end;
    if (last) {
        decoder_.reset();
    }
    return true;
}

const WideString& AnsiTextInPieces::Whole() {
    while (DecodeMore()) {
    }
    return decoded_;
}

std::optional<std::size_t> AnsiTextInPieces::RiseAfter(std::size_t units) {
    if (units == 0 || units > decoded_.size() || decoded_[units - 1] != u'>') {
        return std::nullopt;
    }
    // Every '>' byte is a '>' unit of its own and every '>' unit such a byte, so the '>'
    // units of the piece up to the point are as many '>' bytes from the piece's first byte.
    const auto piece = std::prev(std::upper_bound(
        pieceStarts_.begin(), pieceStarts_.end(), units - 1,
        [](std::size_t unit, const PieceStart& start) { return unit < start.unit; }));
    std::size_t closes = static_cast<std::size_t>(
        std::count(decoded_.begin() + static_cast<std::ptrdiff_t>(piece->unit),
                   decoded_.begin() + static_cast<std::ptrdiff_t>(units), u'>'));
    std::size_t at = piece->byte;
    for (; closes > 0; --closes) {
        const void* close = std::memchr(bytes_.data() + at, '>', bytes_.size() - at);
        if (close == nullptr) {
            return std::nullopt;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(close) - bytes_.data()) + 1;
    }
    std::unique_ptr<platform::PieceDecoder> scanDecoder =
        platform::OpenMarkupPieceDecoder(codePage_);
    if (!scanDecoder) {
        return std::nullopt;
    }
    return MaxNestingRiseOfBytes(bytes_.substr(at), *scanDecoder);
}

}  // namespace emrclient
