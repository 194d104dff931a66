// SPDX-License-Identifier: Apache-2.0
// A SOAPCLIENT_ANSI_CODEPAGE that names no code page stops every command before the library
// is called, naming the value; without --utf8 as well, since the library would otherwise work
// on in its default code page.
#include <gtest/gtest.h>

#include "case_name.h"
#include "cli_process.h"

namespace emrclient::testing {
namespace {

struct UnknownCodePageCase {
    const char* name;
    std::vector<std::string> args;
    std::string value;
    std::string shown;  // the value as the message gives it
};

void PrintTo(const UnknownCodePageCase& c, std::ostream* os) {
    *os << c.name;
}

class UnknownCodePage : public ::testing::TestWithParam<UnknownCodePageCase> {};

TEST_P(UnknownCodePage, StopsWithExitStatus8NamingTheValue) {
    const UnknownCodePageCase& c = GetParam();
    CliResult result =
        RunCli(c.args, "<t xid=\"5\">12</t>", {{"SOAPCLIENT_ANSI_CODEPAGE", c.value}});
    EXPECT_EQ(result.status, 8) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "emrclient: SOAPCLIENT_ANSI_CODEPAGE " + c.shown + " names no code page\n");
}

// The stand-in library answers any fetch, so a fetch that went ahead would exit 0.
INSTANTIATE_TEST_SUITE_P(
    Values, UnknownCodePage,
    ::testing::Values(UnknownCodePageCase{"Xid", {"xid", "5"}, "nonesuch", "\"nonesuch\""},
                      UnknownCodePageCase{"XidDom", {"xid", "--dom", "5"}, "99999", "\"99999\""},
                      UnknownCodePageCase{"Utf8XidEscapesBytes",
                                          {"--utf8", "xid", "5"},
                                          "a\t\"\\\xFF",
                                          "\"a\\x09\\\"\\\\\\xff\""},
                      UnknownCodePageCase{"Fetch",
                                          {"--library", StubLibraryPath(), "xml", "--server", "S",
                                           "--residence", "R", "--type", "2"},
                                          "nonesuch",
                                          "\"nonesuch\""}),
    CaseName());

// A code page that does not write ASCII as single bytes stops the command as well, for its
// own reason: the library would fall back to 936 with a warning.
TEST(UnknownCodePage, ACodePageWithoutAsciiStopsNamingTheReason) {
    for (const char* value : {"UTF-16", "UTF-32BE", "ibm-037"}) {
        CliResult result =
            RunCli({"xid", "5"}, "<t xid=\"5\">12</t>", {{"SOAPCLIENT_ANSI_CODEPAGE", value}});
        EXPECT_EQ(result.status, 8) << result.err;
        EXPECT_EQ(result.err, std::string("emrclient: SOAPCLIENT_ANSI_CODEPAGE \"") + value +
                                  "\" names a code page that does not write ASCII as single "
                                  "bytes\n");
    }
}

}  // namespace
}  // namespace emrclient::testing
