// SPDX-License-Identifier: Apache-2.0
#include "platform/code_page.h"

#include <windows.h>

#include "platform/windows/thread_code_page.h"

namespace emrclient::platform {

const CodePage& SystemAnsiCodePage() {
    static const CodePage codePage{CP_ACP};
    return codePage;
}

namespace windows {

CodePage ThreadAnsiCodePageConstant() {
    return CodePage{CP_THREAD_ACP};
}

// LOCALE_IDEFAULTANSICODEPAGE is a decimal number of at most six digits; it is read digit by
// digit up to its NUL. A locale without an ANSI code page gives 0.
CodePage ThreadLocaleDefaultCodePage() {
    char digits[7] = {};
    unsigned int number = 0;
    if (GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, digits,
                       static_cast<int>(sizeof digits)) != 0) {
        for (const char* digit = digits; *digit != '\0'; ++digit) {
            number = number * 10 + static_cast<unsigned int>(*digit - '0');
        }
    }
    return CodePage{number != 0 ? number : GetACP()};
}

bool KnowsThreadAnsiCodePage() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL read = GetVersionExA(&version);
#pragma GCC diagnostic pop
    return read != 0 && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
           version.dwMajorVersion >= 5;
}

}  // namespace windows

ThreadCodePageLookup ChooseThreadCodePageLookup() {
    return windows::KnowsThreadAnsiCodePage() ? &windows::ThreadAnsiCodePageConstant
                                              : &windows::ThreadLocaleDefaultCodePage;
}

}  // namespace emrclient::platform
