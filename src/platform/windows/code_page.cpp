#include "platform/code_page.h"

#include <windows.h>

namespace emrclient::platform {

const CodePage& SystemAnsiCodePage() {
    static const CodePage codePage{CP_ACP};
    return codePage;
}

namespace {

// NT 5 and later convert with the code page of the calling thread's locale when told
// CP_THREAD_ACP.
CodePage ThreadAnsiCodePageConstant() {
    return CodePage{CP_THREAD_ACP};
}

// Older systems know no CP_THREAD_ACP: the thread locale's default ANSI code page, read as
// decimal digits, or the system's when the locale names none.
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

}  // namespace

ThreadCodePageLookup ChooseThreadCodePageLookup() {
    return KnowsThreadAnsiCodePage() ? &ThreadAnsiCodePageConstant : &ThreadLocaleDefaultCodePage;
}

}  // namespace emrclient::platform
