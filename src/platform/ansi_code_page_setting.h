// SPDX-License-Identifier: Apache-2.0
// The setting that names the system ANSI code page on Linux, and how its value names an ICU
// converter.
//
// This header is shared on purpose with the command-line host, which uses nothing else of the
// library's sources: the host converts the library's bytes for the terminal and must read the
// setting exactly as the library does, or the two would disagree on what the bytes mean. So it
// stays header-only and depends on the standard library alone.
//
//   SOAPCLIENT_ANSI_CODEPAGE=936      -> "windows-936"
//   SOAPCLIENT_ANSI_CODEPAGE=65001    -> "UTF-8"
//   SOAPCLIENT_ANSI_CODEPAGE=EUC-KR   -> "EUC-KR"
//
// A value that names no converter ICU has, or a code page that does not write ASCII as single
// bytes of its own (platform/ascii_markup_code_page.h), does not stand: the library warns once
// and uses kDefaultAnsiCodePage, the command-line host stops with an error. Both show the value
// with QuotedSettingValue.
#pragma once

#include <string>

namespace emrclient::settings {

// Environment: the system ANSI code page, as a Windows code page number ("936", "1252",
// "65001") or a charset name ICU knows. Unset or empty: kDefaultAnsiCodePage.
inline constexpr const char* kAnsiCodePageVariable = "SOAPCLIENT_ANSI_CODEPAGE";
inline constexpr const char* kDefaultAnsiCodePage = "936";
// Why a value does not stand, as the warning and the command-line host say it.
inline constexpr const char* kCodePageUnknownReason = "names no code page";
inline constexpr const char* kCodePageNotAsciiReason =
    "names a code page that does not write ASCII as single bytes";

// The ICU converter a value of kAnsiCodePageVariable names. Windows code page numbers map to
// ICU's copies of the Windows tables ("windows-936" is the table in which "错误" is
// B4 ED CE F3), 65001 to UTF-8; any other text is taken as a charset name.
inline std::string ConverterNameFor(const std::string& setting) {
    bool number = !setting.empty();
    for (char c : setting) {
        number = number && c >= '0' && c <= '9';
    }
    if (!number) {
        return setting;
    }
    if (setting == "65001") {
        return "UTF-8";
    }
    return "windows-" + setting;
}

// A setting's value for a message, between double quotes: printable ASCII as it is, `"` and
// `\` with a backslash before them, every other byte as \xHH, so a control byte or a byte of
// another code page cannot garble the terminal or hide what the value holds.
//   nonesuch -> "nonesuch"      9 3 6 -> "9 3 6"      a<TAB>b -> "a\x09b"
inline std::string QuotedSettingValue(const std::string& value) {
    static const char kHexDigits[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            quoted += c;
        } else {
            quoted += "\\x";
            quoted += kHexDigits[byte >> 4];
            quoted += kHexDigits[byte & 0xF];
        }
    }
    quoted += '"';
    return quoted;
}

}  // namespace emrclient::settings
