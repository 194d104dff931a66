// SPDX-License-Identifier: Apache-2.0
// What the user sees in a UTF-8 and in the C locale, with the output a pipe and a terminal:
// failure texts always in the locale's charset, documents converted only on a terminal (and
// ending with a newline there), arguments converted in a UTF-8 locale; --raw and --utf8
// override the output rule. A text shown with substitutes is followed by a hint.
#include <gtest/gtest.h>

#include "../support/closed_endpoint.h"
#include "case_name.h"
#include "cli_process.h"

namespace emrclient::testing {
namespace {

// Standard output and standard error when both are pipes.
struct Piped {
    int status;
    std::string out;
    std::string err;
};

struct LocaleCase {
    const char* name;
    // "{closed}" stands for a loopback endpoint where nothing listens, "{chart}" for a file
    // holding kGbkChart.
    std::vector<std::string> args;
    Piped utf8Pipe;
    Piped cPipe;
    // Everything on the terminal; the exit status is the pipe's of that locale.
    std::string utf8Terminal;
    std::string cTerminal;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.name;
}

// <t xid="体温">37度</t> in code page 936.
const std::string kGbkChart = "<t xid=\"\xCC\xE5\xCE\xC2\">37\xB6\xC8</t>";

std::vector<std::string> Substituted(std::vector<std::string> args, const std::string& chart) {
    for (std::string& arg : args) {
        if (arg == "{closed}") {
            arg = ClosedEndpoint();
        } else if (arg == "{chart}") {
            arg = chart;
        }
    }
    return args;
}

class LocaleOutput : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleOutput, ExactBytesPerLocaleAndOutput) {
    const LocaleCase& c = GetParam();
    TempFile chart(kGbkChart);
    struct Run {
        const char* locale;
        const Piped& pipe;
        const std::string& terminal;
    };
    for (const Run& run :
         {Run{"C.UTF-8", c.utf8Pipe, c.utf8Terminal}, Run{"C", c.cPipe, c.cTerminal}}) {
        SCOPED_TRACE(std::string("LC_ALL=") + run.locale);
        const Environment locale{{"LC_ALL", run.locale}};
        CliResult piped = RunCli(Substituted(c.args, chart.path()), "", locale);
        EXPECT_EQ(piped.status, run.pipe.status) << piped.err;
        EXPECT_EQ(piped.out, run.pipe.out);
        EXPECT_EQ(piped.err, run.pipe.err);
        CliResult shown = RunCliOnTerminal(Substituted(c.args, chart.path()), "", locale);
        EXPECT_EQ(shown.status, run.pipe.status) << shown.out;
        EXPECT_EQ(shown.out, run.terminal);
    }
}

std::vector<std::string> Stub(std::vector<std::string> args) {
    args.insert(args.begin(), {"--library", StubLibraryPath()});
    return args;
}

// The stand-in's record joins its inputs with "|": "S|patient|R|6".
std::vector<std::string> StubRecord(const std::string& server, const std::string& patient,
                                    std::vector<std::string> options = {}) {
    std::vector<std::string> args = Stub(options);
    args.insert(args.end(), {"record", "--server", server, "--patient", patient, "--residence", "R",
                             "--type", "6"});
    return args;
}

const std::string kFailed = "emrclient: request failed: ";
const std::string kGbkDocument = "\xCC\xE5\xCE\xC2\xB5\xA5";  // 体温单
const std::string kRawHint = "; --raw passes the argument as typed\n";
// After a text shown with substitutes, once.
const std::string kHint =
    "emrclient: some characters cannot be shown in the charset of this locale "
    "(ANSI_X3.4-1968) and show as \"?\" or U+FFFD; to see them, run with LANG=C.UTF-8 or add "
    "--utf8\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleOutput,
    ::testing::Values(
        LocaleCase{"FailureText",
                   StubRecord("fail", "P"),
                   {1, "", kFailed + "连接失败\n"},
                   {1, "", kFailed + "????\n" + kHint},
                   kFailed + "连接失败\n",
                   kFailed + "????\n" + kHint},
        // The built library's own text for a server it cannot reach.
        LocaleCase{"LibraryFailureText",
                   {"--library", RealLibraryPath(), "record", "--server", "{closed}", "--patient",
                    "P1", "--residence", "R1", "--type", "0"},
                   {1, "", kFailed + "链接WebService服务器错误.\n"},
                   {1, "", kFailed + "??WebService?????.\n" + kHint},
                   kFailed + "链接WebService服务器错误.\n",
                   kFailed + "??WebService?????.\n" + kHint},
        LocaleCase{"UnconvertibleByteInFailureText",
                   StubRecord("fail-bad", "P"),
                   {1, "", kFailed + "连接\uFFFD.\n"},
                   {1, "", kFailed + "???.\n" + kHint},
                   kFailed + "连接\uFFFD.\n",
                   kFailed + "???.\n" + kHint},
        LocaleCase{"Document",
                   StubRecord("gbk", "P"),
                   {0, kGbkDocument, ""},
                   {0, kGbkDocument, ""},
                   "体温单\n",
                   "???\n" + kHint},
        LocaleCase{"UnconvertibleByteInDocument",
                   StubRecord("bad", "P"),
                   {0, "\xCC\xE5\x81.", ""},
                   {0, "\xCC\xE5\x81.", ""},
                   "体\uFFFD.\n",
                   "??.\n" + kHint},
        LocaleCase{"RawDocument",
                   StubRecord("gbk", "P", {"--raw"}),
                   {0, kGbkDocument, ""},
                   {0, kGbkDocument, ""},
                   kGbkDocument + "\n",
                   kGbkDocument + "\n"},
        LocaleCase{"Utf8Document",
                   StubRecord("gbk", "P", {"--utf8"}),
                   {0, "体温单", ""},
                   {0, "体温单", ""},
                   "体温单\n",
                   "体温单\n"},
        // In a UTF-8 locale 张三 reaches the library as D5 C5 C8 FD; in the C locale as typed,
        // and its six UTF-8 bytes read as code page 936 are three other characters.
        LocaleCase{"Argument",
                   StubRecord("S", "张三"),
                   {0, "S|\xD5\xC5\xC8\xFD|R|6", ""},
                   {0, "S|张三|R|6", ""},
                   "S|张三|R|6\n",
                   "S|???|R|6\n" + kHint},
        LocaleCase{"RawArgument",
                   StubRecord("S", "张三", {"--raw"}),
                   {0, "S|张三|R|6", ""},
                   {0, "S|张三|R|6", ""},
                   "S|张三|R|6\n",
                   "S|张三|R|6\n"},
        LocaleCase{"ArgumentCodePageLacks",
                   StubRecord("S", "😀"),
                   {8, "",
                    "emrclient: option --patient holds a character that code page 936 lacks "
                    "(U_INVALID_CHAR_FOUND)" +
                        kRawHint},
                   {0, "S|😀|R|6", ""},
                   "emrclient: option --patient holds a character that code page 936 lacks "
                   "(U_INVALID_CHAR_FOUND)" +
                       kRawHint,
                   "S|??|R|6\n" + kHint},
        // Code page 936 bytes typed in a UTF-8 locale are no UTF-8.
        LocaleCase{
            "ArgumentNotUtf8",
            StubRecord("S", "\xD5\xC5"),
            {8, "",
             "emrclient: option --patient is not UTF-8 text (U_ILLEGAL_CHAR_FOUND)" + kRawHint},
            {0, "S|\xD5\xC5|R|6", ""},
            "emrclient: option --patient is not UTF-8 text (U_ILLEGAL_CHAR_FOUND)" + kRawHint,
            "S|?|R|6\n" + kHint},
        // The xid the user sees finds the element of a code page 936 document.
        LocaleCase{"XidFindsWhatTheUserSees",
                   {"--library", RealLibraryPath(), "xid", "体温", "{chart}"},
                   {0, "37\xB6\xC8\n", ""},
                   {103, "", "emrclient: no element carries the xid\n"},
                   "37度\n",
                   "emrclient: no element carries the xid\n"}),
    CaseName());

}  // namespace
}  // namespace emrclient::testing

namespace emrclient::testing {
namespace {

// For some code pages (932 among them) ICU's own substitute for an unassigned byte is U+001A,
// a control character; the user sees U+FFFD instead.
TEST(LocaleOutputSubstitute, UnassignedByteShowsAsTheReplacementCharacter) {
    TempFile chart("<t xid=\"a\">x\x80y</t>");
    const Environment environment{{"LC_ALL", "C.UTF-8"}, {"SOAPCLIENT_ANSI_CODEPAGE", "932"}};
    CliResult result = RunCliOnTerminal({"xid", "a", chart.path()}, "", environment);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "x\xEF\xBF\xBDy\n");
}

}  // namespace
}  // namespace emrclient::testing
