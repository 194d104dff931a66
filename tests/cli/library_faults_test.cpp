// SPDX-License-Identifier: Apache-2.0
// The host's defences, seen through a stand-in library that breaks the export contract on
// request: writes past the guaranteed bound, a missing terminator, a written buffer with a
// failure code, undocumented codes and missing exports.
#include <gtest/gtest.h>

#include "case_name.h"
#include "cli_process.h"

namespace emrclient::testing {
namespace {

struct FaultCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;  // part of standard error
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class StubLibrary : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StubLibrary, ExitStatusAndReport) {
    const FaultCase& c = GetParam();
    std::vector<std::string> args{"--library", StubLibraryPath()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult result = RunCli(args, c.input);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
}

// A 4-byte text: GetXidData may write 2 * 4 + 1 = 9 bytes.
INSTANTIATE_TEST_SUITE_P(
    Faults, StubLibrary,
    ::testing::Values(
        FaultCase{"AtTheBound", {"xid", "at-bound"}, "<r/>", 0, "yyyyyyyy\n", ""},
        FaultCase{"OneBytePastTheBound",
                  {"xid", "past-bound"},
                  "<r/>",
                  6,
                  "",
                  "emrclient: library fault: GetXidData wrote past the 9 bytes it may write"},
        // Far enough to run through the guard region into the inaccessible page.
        FaultCase{"FarPastTheBound",
                  {"xid", "far-past"},
                  "<r/>",
                  6,
                  "",
                  "emrclient: library fault: GetXidData wrote past the 9 bytes it may write"},
        FaultCase{"NoTerminator",
                  {"xid", "no-terminator"},
                  "<r/>",
                  6,
                  "",
                  "emrclient: library fault: GetXidData left no terminator in the buffer"},
        FaultCase{"WroteBufferWithFailureCode",
                  {"xid", "scribble"},
                  "<r/>",
                  6,
                  "",
                  "emrclient: library fault: GetXidData wrote the buffer although it returned 103"},
        FaultCase{"ReturnedZero",
                  {"xid", "code-0"},
                  "<r/>",
                  1,
                  "",
                  "emrclient: GetXidData failed inside the library"},
        FaultCase{"UndocumentedCode",
                  {"xid", "code-7"},
                  "<r/>",
                  9,
                  "",
                  "emrclient: GetXidData returned 7, a code it does not have"},
        FaultCase{"MissingExport",
                  {"xid", "--dom", "5"},
                  "<r/>",
                  5,
                  "",
                  "emrclient: the library has no export GetXidData2 ("},
        // The xid and the document reach the export converted to GBK: 体 is CC E5.
        FaultCase{
            "Utf8DocumentReachesLibraryAsGbk", {"--utf8", "xid", "hex-doc"}, "体", 0, "cce5\n", ""},
        FaultCase{
            "Utf8XidReachesLibraryAsGbk", {"--utf8", "xid", "hex:体"}, "<r/>", 0, "cce5\n", ""},
        FaultCase{"BytesReachLibraryUnchanged", {"xid", "hex:\xFF\x80"}, "<r/>", 0, "ff80\n", ""}),
    CaseName());

}  // namespace
}  // namespace emrclient::testing
