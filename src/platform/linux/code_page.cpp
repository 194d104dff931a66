// SPDX-License-Identifier: Apache-2.0
#include "platform/code_page.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/environment_settings.h"
#include "platform/linux/converter_cache.h"
#include "platform/settings.h"

namespace emrclient::platform {

namespace {

// nl_langinfo's name for plain ASCII, the charset of the C/POSIX locale.
bool IsPlainAscii(const char* codeset) {
    return std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0 ||
           std::strcmp(codeset, "US-ASCII") == 0;
}

// One write(2) of the whole line, so that it cannot interleave with another thread's or
// process's output; a standard error that cannot be written loses the warning, nothing more.
void WarnUnusableCodePage(const std::string& setting, const char* reason) {
    const std::string line = std::string("emrclient: ") + settings::kAnsiCodePageVariable + ' ' +
                             settings::QuotedSettingValue(setting) + ' ' + reason + "; using " +
                             settings::kDefaultAnsiCodePage + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

// A value that names no converter would make every conversion empty: every text of the host
// lost and every request sent with empty parameters; one whose code page does not write ASCII
// as single bytes of its own (UTF-16, EBCDIC) cuts or garbles every text. Either is most
// likely a slip in a setting the person at the desktop does not know about, so the default
// serves and the warning says why.
const CodePage& SystemAnsiCodePage() {
    static const CodePage codePage = [] {
        const std::string setting = AnsiCodePageSetting();
        std::string name = settings::ConverterNameFor(setting);
        const ConverterTraits traits = TraitsOf(name);
        if (!traits.known || !traits.carriesAsciiMarkup) {
            WarnUnusableCodePage(setting, traits.known ? settings::kCodePageNotAsciiReason
                                                       : settings::kCodePageUnknownReason);
            name = settings::ConverterNameFor(settings::kDefaultAnsiCodePage);
        }
        return CodePage{name};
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
