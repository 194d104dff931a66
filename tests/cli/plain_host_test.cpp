// SPDX-License-Identifier: Apache-2.0
// The library in a host that links neither ICU nor Xerces-C (plain_host.c): what it brings
// into the process, it must leave reusable across loads, and a bad code-page setting gives the
// default code page with one warning.
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "cli_process.h"

namespace emrclient::testing {
namespace {

CliResult RunPlainHost(int cycles, int calls, const Environment& environment = {}) {
    return RunCli({RealLibraryPath(), std::to_string(cycles), std::to_string(calls)}, "",
                  environment, EMRCLIENT_PLAIN_HOST_PATH);
}

// The figure plain_host prints: heap bytes in use after the last cycle beyond the first.
long long HeapGrowth(const std::string& out) {
    const std::string prefix = "heap growth after the first cycle: ";
    if (out.rfind(prefix, 0) != 0) {
        ADD_FAILURE() << "plain_host printed " << out;
        return -1;
    }
    return std::stoll(out.substr(prefix.size()));
}

// ICU's process-wide state used to go out of the process with ICU at every unload: about
// 25 KB a cycle, and a LeakSanitizer report at exit in a sanitized build. What stays now is
// loader and cache bookkeeping of a few KB that levels off; the bound lies between the two.
// (A sanitizer's heap reports no figure, so there the leak check alone speaks.)
TEST(PlainHost, SixteenLoadUnloadCyclesLoseNothing) {
    CliResult result = RunPlainHost(16, 2);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_LT(HeapGrowth(result.out), 64 * 1024) << result.out;
}

struct CodePageCase {
    const char* name;
    std::string value;
    std::string warning;  // exact standard error
};

void PrintTo(const CodePageCase& c, std::ostream* os) {
    *os << c.name;
}

std::string NotAscii(const std::string& value) {
    return "emrclient: SOAPCLIENT_ANSI_CODEPAGE \"" + value +
           "\" names a code page that does not write ASCII as single bytes; using 936\n";
}

class PlainHostCodePage : public ::testing::TestWithParam<CodePageCase> {};

// plain_host checks that every call gives the document's value in code page 936; the setting
// is read once per load, so three calls give one warning.
TEST_P(PlainHostCodePage, UnknownValueGivesTheDefaultAndOneWarning) {
    const CodePageCase& c = GetParam();
    CliResult result = RunPlainHost(1, 3, {{"SOAPCLIENT_ANSI_CODEPAGE", c.value}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.warning);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PlainHostCodePage,
    ::testing::Values(
        CodePageCase{"KnownNumber", "936", ""}, CodePageCase{"KnownName", "GBK", ""},
        CodePageCase{"UnknownName", "nonesuch",
                     "emrclient: SOAPCLIENT_ANSI_CODEPAGE \"nonesuch\" names no code page; using "
                     "936\n"},
        CodePageCase{"NumberWithoutTable", "99999",
                     "emrclient: SOAPCLIENT_ANSI_CODEPAGE \"99999\" names no code page; using "
                     "936\n"},
        CodePageCase{"BytesShownEscaped", "\x1B[2J\xE9",
                     "emrclient: SOAPCLIENT_ANSI_CODEPAGE \"\\x1b[2J\\xe9\" names no code page; "
                     "using 936\n"},
        // Code pages that do not write ASCII as single bytes of their own: zero bytes in
        // every character, ASCII moved elsewhere, or ASCII written by what came before.
        CodePageCase{"Utf16", "UTF-16", NotAscii("UTF-16")},
        CodePageCase{"Utf16Le", "UTF-16LE", NotAscii("UTF-16LE")},
        CodePageCase{"Utf32", "UTF-32", NotAscii("UTF-32")},
        CodePageCase{"Ebcdic", "ibm-037", NotAscii("ibm-037")},
        CodePageCase{"Bocu1", "BOCU-1", NotAscii("BOCU-1")},
        CodePageCase{"Iso2022", "ISO-2022-JP", NotAscii("ISO-2022-JP")},
        // ASCII-compatible code pages that read the host's GBK bytes alike stand, 932 with its
        // exchanged controls among them.
        CodePageCase{"Gb18030", "GB18030", ""}, CodePageCase{"Japanese", "932", ""}),
    CaseName());

}  // namespace
}  // namespace emrclient::testing
