#include "platform/code_page.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "platform/environment_settings.h"
#include "platform/settings.h"

namespace emrclient::platform {

namespace {

// nl_langinfo's name for plain ASCII, the charset of the C/POSIX locale.
bool IsPlainAscii(const char* codeset) {
    return std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0 ||
           std::strcmp(codeset, "US-ASCII") == 0;
}

}  // namespace

const CodePage& SystemAnsiCodePage() {
    static const CodePage codePage = [] {
        return CodePage{settings::ConverterNameFor(AnsiCodePageSetting())};
    }();
    return codePage;
}

namespace {

// The charset of the calling thread's current locale; the system ANSI code page when that
// locale is plain ASCII (the C/POSIX locale).
CodePage ThreadLocaleCodePage() {
    locale_t current = uselocale(static_cast<locale_t>(0));
    // A thread that never called uselocale runs in the global locale, which nl_langinfo_l
    // does not accept.
    const char* codeset =
        current == LC_GLOBAL_LOCALE ? nl_langinfo(CODESET) : nl_langinfo_l(CODESET, current);
    if (codeset == nullptr || *codeset == '\0' || IsPlainAscii(codeset)) {
        return SystemAnsiCodePage();
    }
    return CodePage{codeset};
}

}  // namespace

// Linux offers one lookup.
ThreadCodePageLookup ChooseThreadCodePageLookup() {
    return &ThreadLocaleCodePage;
}

}  // namespace emrclient::platform
