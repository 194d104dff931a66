// SPDX-License-Identifier: Apache-2.0
// emrclient xid against the built library: values, every return code's exit status and
// message, standard input, --dom and --utf8.
#include <gtest/gtest.h>

#include "case_name.h"
#include "cli_process.h"

namespace emrclient::testing {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>";

std::string Doc(const std::string& body) {
    return kDeclaration + body;
}

struct XidCase {
    const char* name;
    std::vector<std::string> options;  // before XID
    std::string xid;
    std::string document;
    Environment environment;
    int status;
    std::string out;  // exact standard output
    std::string err;  // part of standard error; empty: standard error is empty
};

void PrintTo(const XidCase& c, std::ostream* os) {
    *os << c.name;
}

class XidCommand : public ::testing::TestWithParam<XidCase> {};

void ExpectResult(const CliResult& result, const XidCase& c) {
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    if (c.err.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_NE(result.err.find("emrclient: " + c.err), std::string::npos) << result.err;
    }
}

TEST_P(XidCommand, FromFile) {
    const XidCase& c = GetParam();
    TempFile file(c.document);
    std::vector<std::string> args{"xid"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {c.xid, file.path()});
    ExpectResult(RunCli(args, "", c.environment), c);
}

TEST_P(XidCommand, FromStandardInput) {
    const XidCase& c = GetParam();
    std::vector<std::string> args{"xid"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.xid);
    ExpectResult(RunCli(args, c.document, c.environment), c);
    args.push_back("-");
    ExpectResult(RunCli(args, c.document, c.environment), c);
}

const std::string kRecord = Doc(R"(<r><t xid="5">12</t><u xid="6">a b</u><e xid="7"></e>)"
                                R"(<s xid="8"/></r>)");

INSTANTIATE_TEST_SUITE_P(
    Codes, XidCommand,
    ::testing::Values(
        XidCase{"Value", {}, "5", kRecord, {}, 0, "12\n", ""},
        XidCase{"DomValue", {"--dom"}, "5", kRecord, {}, 0, "12\n", ""},
        // The text search drops every space; the parsed form keeps the content's.
        XidCase{"TextSearchDropsSpaces", {}, "6", kRecord, {}, 0, "ab\n", ""},
        XidCase{"DomKeepsSpaces", {"--dom"}, "6", kRecord, {}, 0, "a b\n", ""},
        XidCase{"EmptyText", {}, "5", "  ", {}, 101, "", "the document is empty"},
        XidCase{"EmptyXid", {}, "  ", kRecord, {}, 102, "", "the xid is empty"},
        XidCase{"NotFound", {}, "9", kRecord, {}, 103, "", "no element carries the xid"},
        XidCase{"SelfClosing",
                {},
                "8",
                kRecord,
                {},
                104,
                "",
                "the element with the xid is self-closing"},
        XidCase{
            "NoContent", {}, "7", kRecord, {}, 105, "", "the element with the xid has no content"},
        XidCase{"DomNotADocument",
                {"--dom"},
                "5",
                "plain text",
                {},
                1,
                "",
                "the text gives no XML document, or the document has no element"},
        XidCase{"DomNoMatchIsEmptyValue", {"--dom"}, "9", kRecord, {}, 0, "\n", ""},
        // Without --utf8 the library's bytes come out unchanged: GBK for 体温.
        XidCase{"BytesPassUnchanged",
                {},
                "\xCC\xE5",
                Doc("<t xid=\"\xCC\xE5\">\xCC\xE5\xCE\xC2</t>"),
                {},
                0,
                "\xCC\xE5\xCE\xC2\n",
                ""},
        // With --utf8 the document and the xid reach the library as GBK: its cleaning table
        // turns the GBK fullwidth digits (A3 B3 A3 B7) into ASCII, which it could not do to
        // UTF-8 bytes; the GBK value comes back as UTF-8.
        XidCase{"Utf8", {"--utf8"}, "体温", Doc("<t xid=\"体温\">３７度</t>"), {}, 0, "37度\n", ""},
        XidCase{"Utf8Dom",
                {"--utf8", "--dom"},
                "体温",
                Doc("<t xid=\"体温\">３７度</t>"),
                {},
                0,
                "37度\n",
                ""},
        // Program and library follow the same code-page setting.
        XidCase{"Utf8CodePage1252",
                {"--utf8", "--dom"},
                "5",
                Doc("<t xid=\"5\">café</t>"),
                {{"SOAPCLIENT_ANSI_CODEPAGE", "1252"}},
                0,
                "café\n",
                ""},
        XidCase{"Utf8CodePage65001",
                {"--utf8"},
                "5",
                Doc("<t xid=\"5\">体温</t>"),
                {{"SOAPCLIENT_ANSI_CODEPAGE", "65001"}},
                0,
                "体温\n",
                ""},
        XidCase{"Utf8DocumentNotUtf8",
                {"--utf8"},
                "5",
                Doc("<t xid=\"5\">\xCC\xE5</t>"),
                {},
                8,
                "",
                "the document is not UTF-8 text"},
        XidCase{"Utf8CharacterCodePageLacks",
                {"--utf8"},
                "😀",
                kRecord,
                {},
                8,
                "",
                "the xid holds a character that code page 936 lacks"},
        XidCase{"Utf8UnknownCodePage",
                {"--utf8"},
                "5",
                kRecord,
                {{"SOAPCLIENT_ANSI_CODEPAGE", "no-such-charset"}},
                8,
                "",
                "SOAPCLIENT_ANSI_CODEPAGE \"no-such-charset\" names no code page\n"}),
    CaseName());

TEST(XidCommandFile, MissingFileIsReportedWithItsName) {
    const std::string missing = ::testing::TempDir() + "emrclient-no-such-file.xml";
    CliResult result = RunCli({"xid", "5", missing});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "emrclient: cannot open " + missing + ": No such file or directory\n");
}

// GetXidData may write twice the text plus one byte (one more per apostrophe): a content
// made only of apostrophes doubles in size and still fits the buffer sized by that bound.
TEST(XidCommandFile, ResultLongerThanTheTextFits) {
    std::string content(1000, '\'');
    std::string expected;
    for (std::size_t i = 0; i < content.size(); ++i) {
        expected += "\xA1\xAF";
    }
    CliResult result = RunCli({"xid", "q"}, "<t xid=\"q\">" + content);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected + "\n");
}

}  // namespace
}  // namespace emrclient::testing
