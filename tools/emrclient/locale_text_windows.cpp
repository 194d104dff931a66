// SPDX-License-Identifier: Apache-2.0
// On Windows the user's texts (the arguments as the C runtime gives them, file names) are in
// the ANSI code page, the one the DLL works in as well.
#include <windows.h>

#include <atomic>

#include "exit_status.h"
#include "locale_text.h"
#include "windows_text.h"

namespace emrclient::cli {

namespace {

std::atomic<bool> replaced{false};

}  // namespace

std::string LocaleCharset() {
    return windows::CharsetOfCodePage(GetACP());
}

bool IsUtf8Charset(const std::string& charset) {
    return windows::CodePageOfCharset(charset) == CP_UTF8;
}

// UTF-8 decoding substitutes U+FFFD for what is no UTF-8; encoding writes the code page's
// default character ("?") for a character it lacks, U+FFFD itself included. A charset that
// names no code page is taken as ASCII (20127), so no byte reaches the console unconverted.
std::string Utf8ToCharset(std::string_view utf8, const std::string& charset) {
    const unsigned int named = windows::CodePageOfCharset(charset);
    const unsigned int codePage = named != 0 && IsValidCodePage(named) ? named : 20127;
    const std::optional<std::wstring> text = windows::ToWide(utf8, CP_UTF8, false);
    const std::optional<std::string> bytes =
        text ? windows::FromWide(*text, codePage, false) : std::nullopt;
    // What the strict conversion refuses is what the lenient one replaced.
    if (bytes && !windows::FromWide(*text, codePage, true)) {
        replaced = true;
    }
    if (!bytes) {
        throw CliError(kExitConversion, "cannot convert a text to the console's charset " +
                                            charset + ": " +
                                            windows::SystemErrorText(GetLastError()));
    }
    return *bytes;
}

bool CharactersWereReplaced() {
    return replaced;
}

}  // namespace emrclient::cli
