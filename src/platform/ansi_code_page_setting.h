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
#pragma once

#include <string>

namespace emrclient::settings {

// Environment: the system ANSI code page, as a Windows code page number ("936", "1252",
// "65001") or a charset name ICU knows. Unset or empty: kDefaultAnsiCodePage.
inline constexpr const char* kAnsiCodePageVariable = "SOAPCLIENT_ANSI_CODEPAGE";
inline constexpr const char* kDefaultAnsiCodePage = "936";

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

}  // namespace emrclient::settings
