// SPDX-License-Identifier: Apache-2.0
// The texts people type for --type and --server: a number that is not one and a server text
// the library cannot reach are refused by name, never turned into another record or another
// server; fetch commands and check read a server text alike. Options before the command, and
// each command's own help.
#include <gtest/gtest.h>

#include "case_name.h"
#include "cli_process.h"
#include "support/closed_endpoint.h"

namespace emrclient::testing {
namespace {

// One row of the table further down: what is typed and what the run must give. The test appends
// args to a fixed record command and compares status, out and err exactly. A row therefore either
// reaches the stub library (status 0, an echo in out, err empty) or is refused (status 2, out
// empty, a full message in err). err leaves out the "emrclient: " prefix, which the test adds, but
// carries the newline at the end, which kSeeHelp brings.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;  // after "record --patient P --residence R"
    int status;
    std::string out;  // the stand-in's echo of what reached the library: server|P|R|type
    std::string err;  // the whole of standard error after "emrclient: "; empty: nothing
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ArgumentCase. A failing row is then shown by its name instead of as a dump of the object's
// bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

// Ends in "not " with the space, because BadType puts the quoted text straight after it. The
// bounds are those of a signed 32-bit integer; the rows with 2147483648 and -2147483649 lie one
// past them.
const std::string kTypeRange =
    "option --type takes a decimal number from -2147483648 to "
    "2147483647, not ";
// A std::string rather than a char array: rows write a literal + kSeeHelp, and two plain literals
// cannot be joined with +. The newline is part of the text because standard error is compared
// whole.
const std::string kSeeHelp = " (see emrclient --help)\n";
// Starts with the colon because rows put it right after "--server TEXT"; kPort is built the same
// way. The rows [::1]:8080 and ::1 both expect it, so an IPv6 address is recognised with brackets
// and port as well as bare.
const std::string kIpv6 =
    ": the library connects over IPv4 only and cannot reach an IPv6 address; give an IPv4 "
    "address or a host name";
// S:0 and S:65536 fall just outside the range; an empty port and 8o, which is not a number, must
// give the same words.
const std::string kPort = ": the port must be a number from 1 to 65535";

// The caller passes the text with its quotation marks, so that an empty text still shows.
// BadType("\"6x\"") gives: option --type takes a decimal number from -2147483648 to 2147483647,
// not "6x" (--raw-type TEXT passes any text) (see emrclient --help), and a newline.
std::string BadType(const std::string& quoted) {
    return kTypeRange + quoted + " (--raw-type TEXT passes any text)" + kSeeHelp;
}

class RecordArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(RecordArguments, ReachTheLibraryOrAreRefusedByName) {
    const ArgumentCase& c = GetParam();
    // Patient and residence are given for every row, so a refusal can only come from what the row
    // adds, or, as in NoType, from what it leaves out.
    std::vector<std::string> args{"--library", StubLibraryPath(), "record", "--patient",
                                  "P",         "--residence",     "R"};
    // The row's options go last, after the command name, so they are read as options of record.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    // The prefix is added only when a message is expected. For a row with an empty err, standard
    // error must be empty too: a run that succeeds but prints a warning fails here.
    EXPECT_EQ(result.err, c.err.empty() ? "" : "emrclient: " + c.err);
}

// CaseName turns each row's name into the test's name, so names must be unique and made of
// characters GoogleTest accepts there. TypeBeyond32Bits shows why the range matters: 4294967302 is
// 2^32 + 6, which cut to 32 bits would be 6, a different record from the one typed.
// TypeLeadingZero and TypePlus are the other side: 06 and +50 are valid decimal numbers and arrive
// as 6 and 50, without the zero or the sign.
INSTANTIATE_TEST_SUITE_P(
    Texts, RecordArguments,
    ::testing::Values(
        // The library would read each of these as 0 (the composite record) or as 6.
        ArgumentCase{"TypeLetters", {"--server", "S", "--type", "abc"}, 2, "", BadType("\"abc\"")},
        ArgumentCase{"TypeEmpty", {"--server", "S", "--type", ""}, 2, "", BadType("\"\"")},
        ArgumentCase{"TypeBeyond32Bits",
                     {"--server", "S", "--type", "4294967302"},
                     2,
                     "",
                     BadType("\"4294967302\"")},
        ArgumentCase{"TypeJustBeyond",
                     {"--server", "S", "--type", "2147483648"},
                     2,
                     "",
                     BadType("\"2147483648\"")},
        ArgumentCase{"TypeJustBelow",
                     {"--server", "S", "--type", "-2147483649"},
                     2,
                     "",
                     BadType("\"-2147483649\"")},
        ArgumentCase{
            "TypeTrailingLetter", {"--server", "S", "--type", "6x"}, 2, "", BadType("\"6x\"")},
        ArgumentCase{"TypeSpace", {"--server", "S", "--type", " 6"}, 2, "", BadType("\" 6\"")},
        ArgumentCase{"TypeSignOnly", {"--server", "S", "--type", "-"}, 2, "", BadType("\"-\"")},
        ArgumentCase{"TypeLeadingZero", {"--server", "S", "--type", "06"}, 0, "S|P|R|6", ""},
        ArgumentCase{"TypePlus", {"--server", "S", "--type", "+50"}, 0, "S|P|R|50", ""},
        ArgumentCase{
            "TypeLowest", {"--server", "S", "--type", "-2147483648"}, 0, "S|P|R|-2147483648", ""},
        ArgumentCase{
            "TypeHighest", {"--server", "S", "--type", "2147483647"}, 0, "S|P|R|2147483647", ""},
        // As a host program may pass it.
        ArgumentCase{"RawType", {"--server", "S", "--raw-type", "6x"}, 0, "S|P|R|6x", ""},
        ArgumentCase{"RawTypeEmpty", {"--server", "S", "--raw-type", ""}, 0, "S|P|R|", ""},
        ArgumentCase{"TypeAndRawType",
                     {"--server", "S", "--type", "6", "--raw-type", "6"},
                     2,
                     "",
                     "--type and --raw-type exclude each other" + kSeeHelp},
        ArgumentCase{"NoType", {"--server", "S"}, 2, "", "missing option --type" + kSeeHelp},
        // The library puts "http://" in front itself; it drops a scheme only from a standby.
        ArgumentCase{"ServerHttp",
                     {"--server", "http://127.0.0.1:41599", "--type", "6"},
                     0,
                     "127.0.0.1:41599|P|R|6",
                     ""},
        ArgumentCase{
            "ServerHttpCapitals", {"--server", "HTTP://S", "--type", "6"}, 0, "S|P|R|6", ""},
        // The library reads "https://" itself: the scheme reaches it as typed.
        ArgumentCase{"ServerHttps",
                     {"--server", "HTTPS://S:8443", "--type", "6"},
                     0,
                     "HTTPS://S:8443|P|R|6",
                     ""},
        ArgumentCase{"ServerOtherScheme",
                     {"--server", "ftp://S", "--type", "6"},
                     2,
                     "",
                     "--server ftp://S: the library speaks HTTP and HTTPS only; give "
                     "HOST[:PORT], http://HOST[:PORT] or https://HOST[:PORT]" +
                         kSeeHelp},
        ArgumentCase{"ServerIpv6Literal",
                     {"--server", "[::1]:8080", "--type", "6"},
                     2,
                     "",
                     "--server [::1]:8080" + kIpv6 + kSeeHelp},
        ArgumentCase{"ServerIpv6Bare",
                     {"--server", "::1", "--type", "6"},
                     2,
                     "",
                     "--server ::1" + kIpv6 + kSeeHelp},
        ArgumentCase{"ServerPath",
                     {"--server", "127.0.0.1:8080/wsORDO", "--type", "6"},
                     2,
                     "",
                     "--server 127.0.0.1:8080/wsORDO: a server takes no path (/wsORDO); the "
                     "library adds each record service's path itself" +
                         kSeeHelp},
        ArgumentCase{"ServerHttpAndPath",
                     {"--server", "http://S/", "--type", "6"},
                     2,
                     "",
                     "--server http://S/: a server takes no path (/); the library adds each "
                     "record service's path itself" +
                         kSeeHelp},
        ArgumentCase{"ServerPortZero",
                     {"--server", "S:0", "--type", "6"},
                     2,
                     "",
                     "--server S:0" + kPort + kSeeHelp},
        ArgumentCase{"ServerPortTooLarge",
                     {"--server", "S:65536", "--type", "6"},
                     2,
                     "",
                     "--server S:65536" + kPort + kSeeHelp},
        ArgumentCase{"ServerPortEmpty",
                     {"--server", "S:", "--type", "6"},
                     2,
                     "",
                     "--server S:" + kPort + kSeeHelp},
        ArgumentCase{"ServerPortLetters",
                     {"--server", "S:8o", "--type", "6"},
                     2,
                     "",
                     "--server S:8o" + kPort + kSeeHelp},
        ArgumentCase{"ServerNoHost",
                     {"--server", "http://:80", "--type", "6"},
                     2,
                     "",
                     "--server needs a host name or address" + kSeeHelp}),
    CaseName());

// xml reads --type by the same rule.
TEST(XmlArguments, TypeIsReadAsRecordReadsIt) {
    // No --patient here: xml needs only the server, the residence and the type, so the one thing
    // left to refuse is abc.
    const CliResult bad = RunCli({"--library", StubLibraryPath(), "xml", "--server", "S",
                                  "--residence", "R", "--type", "abc"});
    EXPECT_EQ(bad.status, 2);
    // BadType builds the expected text for both commands, so a change of wording in just one of
    // them fails.
    EXPECT_EQ(bad.err, "emrclient: " + BadType("\"abc\""));
    const CliResult raw = RunCli({"--library", StubLibraryPath(), "xml", "--server", "S",
                                  "--residence", "R", "--raw-type", "abc"});
    EXPECT_EQ(raw.status, 0) << raw.err;
    // Three fields instead of record's four, as there is no patient to echo. abc arrives
    // unchanged, since --raw-type skips the number check.
    EXPECT_EQ(raw.out, "S|R|abc");
}

// check refuses what the fetch commands refuse, in the same words, and takes what they take.
TEST(CheckArguments, ServerTextsAreReadAsTheFetchCommandsReadThem) {
    // Each text breaks one rule: a scheme other than HTTP and HTTPS, IPv6 with and without
    // brackets, a path, and ports that are zero, too large or empty.
    for (const char* text : {"ftp://127.0.0.1", "[::1]:8080", "::1", "127.0.0.1:8080/wsORDO",
                             "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:"}) {
        const CliResult fetch = RunCli({"--library", StubLibraryPath(), "record", "--patient", "P",
                                        "--residence", "R", "--type", "6", "--server", text});
        // check gets nothing but the server text, so the refusal cannot come from another option.
        const CliResult check = RunCli({"check", "--server", text});
        EXPECT_EQ(check.status, 2) << text;
        EXPECT_EQ(check.err, fetch.err) << text;
        // The comparison with fetch would also hold if both commands printed nothing or the same
        // unrelated message. This line makes sure the refusal names the option and the text as
        // typed.
        EXPECT_NE(check.err.find("--server " + std::string(text) + ": "), std::string::npos)
            << check.err;
    }
    // "http://" dropped: the endpoint is the loopback address, never a host named "http".
    const std::uint16_t port = ClosedPort();
    const CliResult check =
        RunCli({"check", "--server", "http://127.0.0.1:" + std::to_string(port)});
    // Status 10, not 2: the text was accepted and the check itself failed, because nothing listens
    // on the port.
    EXPECT_EQ(check.status, 10) << check.out << check.err;
    // The two leading spaces and the newline enclose the whole line, so an endpoint shown with its
    // scheme or with anything after the port would not match.
    EXPECT_NE(check.out.find("  endpoint 127.0.0.1:" + std::to_string(port) + "\n"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("refused"), std::string::npos) << check.out;
    // A failed check is still a finished report: it goes to standard output and leaves standard
    // error empty.
    EXPECT_EQ(check.err, "");
}

// Without the setting the command bounds each read to 60 s; a setting of the user's stands.
TEST(ReceiveTimeout, TheCommandSetsSixtySecondsUnlessTheUserSetOne) {
    // For the server text receive-timeout the stub library is expected to answer with the read
    // timeout it was given instead of the usual echo. The same arguments serve all three runs, so
    // only the environment differs.
    const std::vector<std::string> args{"--library", StubLibraryPath(), "xml",
                                        "--server",  "receive-timeout", "--residence",
                                        "R",         "--type",          "2"};
    const CliResult unset = RunCli(args);
    EXPECT_EQ(unset.status, 0) << unset.err;
    EXPECT_EQ(unset.out, "60");
    const CliResult set = RunCli(args, "", {{"SOAPCLIENT_RECEIVE_TIMEOUT", "2.5"}});
    // A value of the user's must pass through as written, fraction included, and not be replaced
    // by 60.
    EXPECT_EQ(set.out, "2.5");
    // Empty means unset, as the library reads it.
    const CliResult empty = RunCli(args, "", {{"SOAPCLIENT_RECEIVE_TIMEOUT", ""}});
    EXPECT_EQ(empty.out, "60");
    // Ties the help text to the behaviour above: whoever changes the default has to change both.
    EXPECT_NE(RunCli({"--help"}).out.find("record, xml and template set 60 unless it is set"),
              std::string::npos);
}

TEST(OptionsBeforeTheCommand, AreTheCommandsOwn) {
    // Every option stands before the command name, and --type=6 also covers the spelling with an
    // equals sign. The echo must be the same as with the options after record.
    const CliResult result = RunCli({"--library", StubLibraryPath(), "--server", "S", "--patient",
                                     "P", "--type=6", "--residence", "R", "record"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "S|P|R|6");
    // An option in front of an unknown command must not hide the mistake: the message names the
    // command, not --server.
    const CliResult unknown = RunCli({"--server", "S", "frobnicate"});
    EXPECT_EQ(unknown.err, "emrclient: unknown command frobnicate" + kSeeHelp);
}

// Each command's own usage with an example, by three spellings.
TEST(CommandHelp, ShowsTheCommandsUsageAndAnExample) {
    // The loop variable is a std::string so that the + below joins text; the list itself holds
    // plain literals.
    for (const std::string command : {"xid", "record", "xml", "template", "check"}) {
        const CliResult after = RunCli({command, "--help"});
        EXPECT_EQ(after.status, 0) << command << after.err;
        // rfind with position 0 can match only at the very start, so this asks whether the output
        // begins with the command's usage line. The space after the name keeps a longer name from
        // passing.
        EXPECT_EQ(after.out.rfind("Usage: emrclient " + command + " ", 0), 0u) << after.out;
        EXPECT_NE(after.out.find("\nExample:\n  "), std::string::npos) << after.out;
        EXPECT_NE(after.out.find("emrclient " + command + " "), std::string::npos);
        EXPECT_NE(after.out.find("emrclient --help\n"), std::string::npos) << after.out;
        // The other two spellings are held to the first one's output, so the checks above cover
        // them as well.
        EXPECT_EQ(RunCli({"help", command}).out, after.out) << command;
        EXPECT_EQ(RunCli({"--help", command}).out, after.out) << command;
    }
    EXPECT_EQ(RunCli({"help"}).out, RunCli({"--help"}).out);
    // help with an unknown command is a usage error with the same message as running that command,
    // not a fallback to the general help.
    const CliResult unknown = RunCli({"help", "frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "emrclient: unknown command frobnicate" + kSeeHelp);
}

}  // namespace
}  // namespace emrclient::testing
