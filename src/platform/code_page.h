// The code pages that stand in for Windows' ANSI code pages on this platform.
#pragma once

#include <string>

namespace emrclient::platform {

// A code page as the conversion facility (ICU) names it.
struct CodePage {
    std::string converterName;
};

// The system ANSI code page: the setting SOAPCLIENT_ANSI_CODEPAGE, read once per process.
const CodePage& SystemAnsiCodePage();

// Maps a Windows code page number ("936") or a charset name to the ICU converter name.
std::string ConverterNameFor(const std::string& setting);

// The charset of the calling thread's current locale; the system ANSI code page when that
// locale is plain ASCII (the C/POSIX locale).
CodePage ThreadLocaleCodePage();

}  // namespace emrclient::platform
