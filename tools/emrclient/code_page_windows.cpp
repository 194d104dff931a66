// SPDX-License-Identifier: Apache-2.0
// The DLL's code page on Windows is the system's ANSI code page (GetACP): Windows converts its
// texts itself and SOAPCLIENT_ANSI_CODEPAGE, the Linux build's stand-in, is not read.
#include <windows.h>

#include <cstdlib>

#include "code_page.h"
#include "exit_status.h"
#include "windows_text.h"

namespace emrclient::cli {

namespace {

// Converts between the system's ANSI code page and UTF-8 by way of UTF-16, using the helpers in
// windows_text.h. The code page number is kept as decimal text and turned back into a number for
// each conversion. An empty optional from a helper means failure and becomes a CliError.
unsigned int Number(const std::string& digits) {
    return static_cast<unsigned int>(std::strtoul(digits.c_str(), nullptr, 10));
}

}  // namespace

// With GetACP() at 936 this gives the converter name "936" and the display name "code page 936".
CodePage CodePage::FromEnvironment() {
    return CodePage(std::to_string(GetACP()));
}

// The setting has to be a decimal number: Number turns a charset name such as "utf-8" into 0,
// which Windows takes as CP_ACP.
CodePage::CodePage(const std::string& setting)
    : converterName_(setting), displayName_("code page " + setting) {}

std::string CodePage::ToUtf8(std::string_view bytes) const {
    const std::optional<std::wstring> text = windows::ToWide(bytes, Number(converterName_), false);
    // Skipped when the first step failed, so one check serves both.
    const std::optional<std::string> utf8 =
        text ? windows::FromWide(*text, CP_UTF8, false) : std::nullopt;
    if (!utf8) {
        throw CliError(kExitConversion,
                       "cannot convert the library's text from " + displayName_ +
                           " to UTF-8: " + windows::SystemErrorText(GetLastError()));
    }
    return *utf8;
}

std::string CodePage::FromUtf8(std::string_view utf8, const std::string& what) const {
    const std::optional<std::wstring> text = windows::ToWide(utf8, CP_UTF8, true);
    if (!text) {
        throw CliError(kExitConversion, what + " is not UTF-8 text");
    }
    // The input is known to be UTF-8 by now, so a failure here is put down to the code page.
    const std::optional<std::string> bytes = windows::FromWide(*text, Number(converterName_), true);
    if (!bytes) {
        throw CliError(kExitConversion,
                       what + " holds a character that " + displayName_ + " lacks");
    }
    return *bytes;
}

}  // namespace emrclient::cli
