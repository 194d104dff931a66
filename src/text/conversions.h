// Conversions between 8-bit code-page text and the library's UTF-16 text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "text/wide_string.h"

namespace emrclient {

// System ANSI code page. Both read their input up to the first NUL and substitute what has no
// counterpart in the other encoding without reporting it.
WideString AnsiToWide(const char* text);
std::string WideToAnsi(const char16_t* text);
inline std::string WideToAnsi(const WideString& text) {
    return WideToAnsi(text.c_str());
}

// Encodes a UTF-16 text that arrives in pieces into the system ANSI code page, appending to
// out: the bytes are those WideToAnsi gives for the whole text (which holds no NUL). A
// surrogate pair split between two pieces is encoded as one character.
class AnsiPieceEncoder {
  public:
    explicit AnsiPieceEncoder(std::string& out);

    void Append(const char16_t* units, std::size_t count);
    // Encodes a high surrogate that ended the last piece; call once the text is complete.
    void Finish();

  private:
    void Encode(const char16_t* units, std::size_t count);

    const platform::CodePage& codePage_;
    std::string& out_;
    char16_t heldBack_ = 0;
};

// Code page of the calling thread's locale; looked up on every call.
platform::CodePage GetThreadAnsiCodePage();

// Calling thread's code page (given by the caller, so an operation converting several texts
// looks it up once). No text (nullopt) when the input is too long for the budget or the
// conversion fails.
std::optional<std::string> WideToThreadAnsi(const char16_t* text, const platform::CodePage& cp);
std::optional<WideString> ThreadAnsiToWide(const char* text, const platform::CodePage& cp);

// Longest input, terminator included, the thread-code-page conversions accept.
inline constexpr std::size_t kThreadConversionLimit = 0x3FFFFFFF;
inline constexpr bool FitsThreadConversion(std::size_t units) {
    return units + 1 <= kThreadConversionLimit;
}

}  // namespace emrclient
