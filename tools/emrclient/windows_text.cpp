// SPDX-License-Identifier: Apache-2.0
#include "windows_text.h"

#include <windows.h>

#include <climits>

namespace emrclient::cli::windows {

namespace {

// Converts text between a Windows code page and UTF-16, maps code pages to charset names and back,
// and fetches system error messages. ToWide and FromWide follow one path: empty input is answered
// at once, a length beyond int is refused because the system calls count in int, one call measures
// and a second fills a string of exactly that size. An empty optional means the conversion failed,
// which callers must keep apart from an empty string.
bool FitsInt(std::size_t length) {
    return length <= static_cast<std::size_t>(INT_MAX);
}

// UTF-8 and UTF-7 take neither flags nor a default character in WideCharToMultiByte.
bool TakesDefaultCharacter(unsigned int codePage) {
    return codePage != CP_UTF8 && codePage != CP_UTF7;
}

}  // namespace

std::optional<std::wstring> ToWide(std::string_view bytes, unsigned int codePage, bool strict) {
    // The system call treats a length of 0 as an error, so empty text has to be answered here.
    if (bytes.empty()) {
        return std::wstring();
    }
    if (!FitsInt(bytes.size())) {
        return std::nullopt;
    }
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(bytes.size());
    // The first call measures, the second converts.
    const int units = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (units <= 0) {
        return std::nullopt;
    }
    // The input length is passed explicitly, so the count includes no terminator and the string
    // holds text alone.
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(codePage, flags, bytes.data(), size, text.data(), units) != units) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> FromWide(std::wstring_view text, unsigned int codePage, bool strict) {
    if (text.empty()) {
        return std::string();
    }
    if (!FitsInt(text.size())) {
        return std::nullopt;
    }
    const bool defaults = TakesDefaultCharacter(codePage);
    // With UTF-8 the strict flag refuses a lone surrogate, the one thing it cannot carry.
    const DWORD flags = !strict ? 0 : defaults ? WC_NO_BEST_FIT_CHARS : WC_ERR_INVALID_CHARS;
    const int size = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    // The system call fails if it is given this pointer for UTF-8 or UTF-7, so it is passed only
    // for code pages that have a default character. There it reports a character that had to be
    // replaced, which strict mode refuses.
    BOOL* reportDefault = strict && defaults ? &usedDefault : nullptr;
    const int length =
        WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, reportDefault);
    if (length <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, flags, text.data(), size, bytes.data(), length, nullptr,
                            reportDefault) != length ||
        usedDefault) {
        return std::nullopt;
    }
    return bytes;
}

std::string CharsetOfCodePage(unsigned int codePage) {
    return codePage == CP_UTF8 ? "UTF-8" : "cp" + std::to_string(codePage);
}

// "cp1252" is read digit by digit as 1, 12, 125, 1252. The prefix test is part of the loop
// condition, so a name without "cp" skips the loop and gives 0, as does "cp" alone.
unsigned int CodePageOfCharset(const std::string& charset) {
    if (charset == "UTF-8") {
        return CP_UTF8;
    }
    unsigned int number = 0;
    for (std::size_t i = 2; charset.compare(0, 2, "cp") == 0 && i < charset.size(); ++i) {
        const char digit = charset[i];
        // The limit is tested before the next digit is added, so number never passes 65535 * 10 +
        // 9 = 655359 and cannot overflow.
        if (digit < '0' || digit > '9' || number > 65535) {
            return 0;
        }
        number = number * 10 + static_cast<unsigned int>(digit - '0');
    }
    return number;
}

std::string SystemErrorText(unsigned long error) {
    char* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast; LocalFree
    // must release it after the copy. Inserts are ignored because no arguments are passed for
    // placeholders such as %1.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : "";
    LocalFree(text);
    // The final full stop goes with the line end, so the text can stand inside a longer message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace emrclient::cli::windows
