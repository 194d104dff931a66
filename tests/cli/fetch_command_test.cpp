// SPDX-License-Identifier: Apache-2.0
// emrclient record / xml / template: arguments in the export's order, --out, --utf8, failure
// texts and the guarded result buffer, through a stand-in library; and the built library
// against a port where nothing listens.
#include <gtest/gtest.h>

#include "../support/closed_endpoint.h"
#include "case_name.h"
#include "cli_process.h"

namespace emrclient::testing {
namespace {

struct FetchCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;  // exact standard output
    std::string err;  // part of standard error; empty: standard error is empty
};

void PrintTo(const FetchCase& c, std::ostream* os) {
    *os << c.name;
}

class StubFetch : public ::testing::TestWithParam<FetchCase> {};

TEST_P(StubFetch, ExitStatusOutputAndReport) {
    const FetchCase& c = GetParam();
    std::vector<std::string> args{"--library", StubLibraryPath()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult result = RunCli(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    if (c.err.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
}

const std::vector<std::string> kRecord = {"record", "--patient", "P", "--residence",
                                          "R",      "--type",    "6", "--server"};

std::vector<std::string> Record(std::vector<std::string> more) {
    std::vector<std::string> args = kRecord;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The C locale's charset is ASCII: the four characters of the failure text 连接失败 are "?".
const std::string kAsciiFailure = "????";

INSTANTIATE_TEST_SUITE_P(
    Fetches, StubFetch,
    ::testing::Values(
        // The stand-in joins its inputs with "|", so the order of the export's arguments shows.
        FetchCase{"RecordArguments", Record({"S"}), 0, "S|P|R|6", ""},
        FetchCase{"XmlArguments",
                  {"xml", "--type", "2", "--residence", "R", "--server", "S"},
                  0,
                  "S|R|2",
                  ""},
        FetchCase{"TemplateArguments",
                  {"template", "--server=S", "--residence=R", "--template=12", "--unused=U"},
                  0,
                  "S|U|R|12",
                  ""},
        FetchCase{"TemplateUnusedDefaultsToEmpty",
                  {"template", "--server", "S", "--residence", "R", "--template", "12"},
                  0,
                  "S||R|12",
                  ""},
        FetchCase{"BytesPassUnchanged", Record({"\xB2\xE2\xFF"}), 0, "\xB2\xE2\xFF|P|R|6", ""},
        FetchCase{"OutputUnchanged", Record({"gbk"}), 0, "\xCC\xE5\xCE\xC2\xB5\xA5", ""},
        FetchCase{"Utf8Output", Record({"gbk", "--utf8"}), 0, "体温单", ""},
        FetchCase{"FailureText", Record({"fail"}), 1, "",
                  "emrclient: request failed: " + kAsciiFailure + "\n"},
        FetchCase{"Utf8FailureText", Record({"fail", "--utf8"}), 1, "",
                  "emrclient: request failed: 连接失败\n"},
        FetchCase{"TemplateFailureText",
                  {"template", "--server", "fail", "--residence", "R", "--template", "1"},
                  1,
                  "",
                  "emrclient: request failed: " + kAsciiFailure + "\n"},
        FetchCase{"EmptyFailureText", Record({"fail-empty"}), 1, "",
                  "emrclient: request failed (the library gave no failure text)\n"},
        FetchCase{
            "InitParserGivesNoReason",
            {"xml", "--server", "fail", "--residence", "R", "--type", "2"},
            1,
            "",
            "emrclient: request failed (InitParser gives no reason); run again with --verbose "
            "to see how the call ended\n"},
        FetchCase{"UndocumentedCode", Record({"code-2"}), 9, "",
                  "emrclient: InitParser2 returned 2, a code it does not have\n"},
        // n bytes and the terminator: 99 bytes fill a 100-byte buffer, 100 do not.
        FetchCase{"ResultFillsBuffer", Record({"big-99", "--buffer-size", "100"}), 0,
                  std::string(99, 'b'), ""},
        FetchCase{"TerminatorOverflows", Record({"big-100", "--buffer-size", "100"}), 7, "",
                  "emrclient: InitParser2 wrote more than the 100-byte buffer holds (overflow); "
                  "raise --buffer-size\n"},
        FetchCase{"OverflowIntoGuard", Record({"big-3000", "--buffer-size", "1K"}), 7, "",
                  "the 1024-byte buffer holds (overflow)"},
        // Through the whole guard region into the inaccessible page behind it.
        FetchCase{"OverflowPastGuard", Record({"big-2000000", "--buffer-size", "1K"}), 7, "",
                  "the 1024-byte buffer holds (overflow)"}),
    CaseName());

// --out holds the library's bytes, also with --utf8, and standard output stays empty.
TEST(FetchOut, WritesTheLibrarysBytes) {
    TempFile out;
    CliResult result =
        RunCli({"--library", StubLibraryPath(), "--utf8", "record", "--server", "gbk", "--patient",
                "P", "--residence", "R", "--type", "6", "--out", out.path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(out.Read(), "\xCC\xE5\xCE\xC2\xB5\xA5");
}

TEST(FetchOut, Utf8ArgumentsReachTheLibraryAsGbk) {
    TempFile out;
    CliResult result = RunCli({"--library", StubLibraryPath(), "--utf8", "xml", "--server", "张三",
                               "--residence", "R", "--type", "2", "--out", out.path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(out.Read(), "\xD5\xC5\xC8\xFD|R|2");
}

TEST(FetchOut, UnwritableFileIsReported) {
    const std::string path = ::testing::TempDir() + "no-such-dir/record.xml";
    CliResult result = RunCli({"--library", StubLibraryPath(), "record", "--server", "S",
                               "--patient", "P", "--residence", "R", "--type", "6", "--out", path});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "emrclient: cannot open " + path + ": No such file or directory\n");
}

// Nothing listens on the server's port, so the connection is refused at once.
// A library without the fetch exports is reported as such; one with them fails the request
// and, for InitParser2 and InitParser3, says why.
class UnreachableServer : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UnreachableServer, FailsWithTheLibrarysText) {
    std::vector<std::string> args = GetParam();
    args.insert(args.end(), {"--server", ClosedEndpoint(), "--residence", "R"});
    CliResult result = RunCli(args);
    EXPECT_EQ(result.out, "");
    if (result.status == 5) {
        EXPECT_EQ(result.err.rfind("emrclient: the library has no export ", 0), 0) << result.err;
        return;
    }
    EXPECT_EQ(result.status, 1) << result.err;
    if (args[0] == "xml") {
        EXPECT_EQ(
            result.err,
            "emrclient: request failed (InitParser gives no reason); run again with --verbose "
            "to see how the call ended\n");
    } else {
        const std::string prefix = "emrclient: request failed: ";
        ASSERT_EQ(result.err.rfind(prefix, 0), 0) << result.err;
        EXPECT_GT(result.err.size(), prefix.size() + 1) << "no failure text";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exports, UnreachableServer,
    ::testing::Values(std::vector<std::string>{"record", "--patient", "P", "--type", "6"},
                      std::vector<std::string>{"xml", "--type", "2"},
                      std::vector<std::string>{"template", "--template", "3"}));

}  // namespace
}  // namespace emrclient::testing
