// SPDX-License-Identifier: Apache-2.0
// Conversions through Windows' own code-page functions, called with no flags: what has no
// counterpart becomes the code page's default character (encoding) or its substitute for an
// invalid byte (decoding), and neither is reported.
#include <windows.h>

#include <climits>

#include "platform/code_page.h"

namespace emrclient::platform {

namespace {

// The functions count in int; longer texts are outside what they can convert in one call.
bool FitsInt(std::size_t count) {
    return count <= static_cast<std::size_t>(INT_MAX);
}

int Decode(const CodePage& cp, const char* text, std::size_t length, char16_t* output,
           std::size_t capacity) {
    return MultiByteToWideChar(cp.number, 0, text, static_cast<int>(length),
                               reinterpret_cast<wchar_t*>(output), static_cast<int>(capacity));
}

int Encode(const CodePage& cp, const char16_t* text, std::size_t length, char* output,
           std::size_t capacity) {
    return WideCharToMultiByte(cp.number, 0, reinterpret_cast<const wchar_t*>(text),
                               static_cast<int>(length), output, static_cast<int>(capacity),
                               nullptr, nullptr);
}

}  // namespace

std::optional<WideString> DecodeWithin(const CodePage& cp, const char* text, std::size_t length,
                                       std::size_t capacity) {
    if (length == 0) {
        return WideString();
    }
    if (!FitsInt(length) || !FitsInt(capacity) || capacity == 0) {
        return std::nullopt;
    }
    WideString result(capacity, u'\0');
    int written = Decode(cp, text, length, result.data(), capacity);
    if (written <= 0) {
        return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(written));
    return result;
}

std::optional<std::string> EncodeWithin(const CodePage& cp, const char16_t* text,
                                        std::size_t length, std::size_t capacity) {
    if (length == 0) {
        return std::string();
    }
    if (!FitsInt(length) || !FitsInt(capacity) || capacity == 0) {
        return std::nullopt;
    }
    std::string result(capacity, '\0');
    int written = Encode(cp, text, length, result.data(), capacity);
    if (written <= 0) {
        return std::nullopt;
    }
    result.resize(static_cast<std::size_t>(written));
    return result;
}

// Asks for the exact size first, then converts into exactly that much.
WideString DecodeAll(const CodePage& cp, const char* text, std::size_t length) {
    if (length == 0 || !FitsInt(length)) {
        return WideString();
    }
    int needed = Decode(cp, text, length, nullptr, 0);
    if (needed <= 0) {
        return WideString();
    }
    return DecodeWithin(cp, text, length, static_cast<std::size_t>(needed)).value_or(WideString());
}

// An ANSI code page is single-byte, double-byte or UTF-8: none keeps a state.
bool EncodesPieceByPiece(const CodePage&) {
    return true;
}

// No Windows code page takes more than four bytes for a UTF-16 unit (GB18030 and UTF-8 do
// for some).
std::size_t EncodedBytesBound(const CodePage&, std::size_t length) {
    return 4 * length + 1;
}

std::string EncodeAll(const CodePage& cp, const char16_t* text, std::size_t length) {
    if (length == 0 || !FitsInt(length)) {
        return std::string();
    }
    int needed = Encode(cp, text, length, nullptr, 0);
    if (needed <= 0) {
        return std::string();
    }
    return EncodeWithin(cp, text, length, static_cast<std::size_t>(needed)).value_or(std::string());
}

}  // namespace emrclient::platform
