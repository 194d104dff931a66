// SPDX-License-Identifier: Apache-2.0
// Conversions between 8-bit code-page text and the library's UTF-16 text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/settings.h"
#include "platform/wide_string.h"

namespace emrclient {

// System ANSI code page. Both read their input up to the first NUL and substitute what has no
// counterpart in the other encoding without reporting it.
WideString AnsiToWide(const char* text);
std::string WideToAnsi(const char16_t* text);
inline std::string WideToAnsi(const WideString& text) {
    return WideToAnsi(text.c_str());
}
// WideToAnsi's bytes and a zero byte written straight into out, which has room for them: a
// large text is encoded once, with no string between it and out. Gives the byte count, the
// zero byte not counted.
std::size_t WideToAnsiInto(const char16_t* text, char* out);
// The same for every unit of text, whose length is known: nothing is read to find it.
std::size_t WideToAnsiInto(std::u16string_view text, char* out);

// Where AnsiPieceEncoder puts its bytes: each piece is encoded straight into room asked for
// behind the bytes so far, then as many bytes as it took are kept.
class EncodedBytesOut {
  public:
    // At least count writable bytes behind the kept ones, valid until the next call.
    virtual char* Room(std::size_t count) = 0;
    // The first count bytes of the room are kept.
    virtual void Commit(std::size_t count) = 0;

  protected:
    ~EncodedBytesOut() = default;
};

// Encodes a UTF-16 text that arrives in pieces, appending to out: the bytes are those
// EncodeAll gives for the whole text (WideToAnsi's, for the system ANSI code page and a text
// without NUL). A surrogate pair split between two pieces is encoded as one character; a code
// page that keeps state between characters gets the whole text at Finish.
class AnsiPieceEncoder {
  public:
    explicit AnsiPieceEncoder(std::string& out,
                              const platform::CodePage& cp = platform::SystemAnsiCodePage());
    explicit AnsiPieceEncoder(EncodedBytesOut& out,
                              const platform::CodePage& cp = platform::SystemAnsiCodePage());
    AnsiPieceEncoder(const AnsiPieceEncoder&) = delete;
    AnsiPieceEncoder& operator=(const AnsiPieceEncoder&) = delete;

    void Append(const char16_t* units, std::size_t count);
    // Encodes what is still held; call once the text is complete.
    void Finish();

  private:
    // A string's room is a scratch buffer kept for the pieces, whose bytes are appended.
    class StringOut final : public EncodedBytesOut {
      public:
        explicit StringOut(std::string& text) : text_(text) {}
        char* Room(std::size_t count) override;
        void Commit(std::size_t count) override { text_.append(scratch_.data(), count); }

      private:
        std::string& text_;
        std::vector<char> scratch_;
    };

    void Encode(const char16_t* units, std::size_t count);

    platform::CodePage codePage_;
    bool pieceByPiece_;
    std::optional<StringOut> stringOut_;
    EncodedBytesOut& out_;
    char16_t heldBack_ = 0;
    WideString whole_;
};

// Code page of the calling thread's locale; looked up on every call.
platform::CodePage GetThreadAnsiCodePage();

// Calling thread's code page (given by the caller, so an operation converting several texts
// looks it up once). No text (nullopt) when the input is too long for the budget or the
// conversion fails.
std::optional<std::string> WideToThreadAnsi(const char16_t* text, const platform::CodePage& cp);
std::optional<WideString> ThreadAnsiToWide(const char* text, const platform::CodePage& cp);

// Whether an input of this many units or bytes (terminator not counted) is within
// settings::kThreadConversionLimit.
inline constexpr bool FitsThreadConversion(std::size_t units) {
    return units + 1 <= settings::kThreadConversionLimit;
}

}  // namespace emrclient
