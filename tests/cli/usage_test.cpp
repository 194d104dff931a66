// SPDX-License-Identifier: Apache-2.0
// --help, bad usage, and which library the program loads.
#include <gtest/gtest.h>

#include <filesystem>

#include "case_name.h"
#include "cli_process.h"

namespace emrclient::testing {
namespace {

// Each command's own --help is in arguments_test.cpp.
TEST(Help, ShowsCommandsAndExitStatuses) {
    // Three spellings of the same request must behave alike: status 0, an empty standard error and
    // the help text on standard output.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
        CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        // rfind with position 0 can match only at the very start, so this is a starts-with test;
        // the rest of the usage line is left open.
        EXPECT_EQ(result.out.rfind("Usage: emrclient", 0), 0);
        // Each text is searched from the start of the output, so the order of this list does not
        // matter and the help may be laid out differently around the texts.
        for (const char* text :
             {"xid [--dom] XID [FILE]", "record --server HOST[:PORT]", "--buffer-size BYTES",
              "--utf8", "--raw", "SOAPCLIENT_ANSI_CODEPAGE", "SOAPCLIENT_STANDBY_SERVER",
              "SOAPCLIENT_CONNECT_TIMEOUT", "SOAPCLIENT_RECEIVE_TIMEOUT", "SOAPCLIENT_LOG",
              "101  xid: the document is empty", "7  overflow",
              "105  xid: the element with the xid has no content",
              "check --server HOST[:PORT] [--json]", "--verbose",
              "10  check: neither the endpoint (--server) nor a standby server"}) {
            EXPECT_NE(result.out.find(text), std::string::npos) << text;
        }
    }
}

// The command's version, and the file behind whichever name the library is loaded by: the
// plain name hosts dlopen, the SOVERSION name and the file itself.
TEST(Version, PrintsTheCommandsVersionAndTheLoadedLibrarysFile) {
    // canonical follows the symbolic links to the real file, which is the path the command is
    // expected to print. It throws when the path does not exist, so a missing library stops the
    // test here.
    const std::string file = std::filesystem::canonical(RealLibraryPath()).string();
    const std::string directory = std::filesystem::path(file).parent_path().string();
    // EMRCLIENT_VERSION is a string literal joined to the one before it, so the library's file
    // name has to carry the same version that the command prints for itself.
    EXPECT_EQ(std::filesystem::path(file).filename(), "libemrclient.so." EMRCLIENT_VERSION);
    // All three names lead to one file, so the expected output is the same each time. The .so.0
    // name is looked for beside the real file, so that directory must hold it.
    for (const std::string& name :
         {std::string(EMRCLIENT_LIBRARY_LINK_PATH), directory + "/libemrclient.so.0", file}) {
        CliResult result = RunCli({"--version", "--library", name});
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.out, "emrclient " EMRCLIENT_VERSION "\nlibrary: " + file + "\n") << name;
        EXPECT_EQ(result.err, "");
    }
}

// The command's own version does not depend on the library: it is still printed with status 4, and
// only the "library: " line is left out.
TEST(Version, NamesTheCommandsVersionWhenTheLibraryCannotBeLoaded) {
    const std::string missing = ::testing::TempDir() + "no-such-libemrclient.so";
    CliResult result = RunCli({"--version", "--library", missing});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out, "emrclient " EMRCLIENT_VERSION "\n");
    // Only the start is compared, because the loader's own reason follows the path;
    // MissingLibraryGivesDlerrorText compares that reason in full.
    EXPECT_EQ(result.err.rfind("emrclient: cannot load the library " + missing + ": ", 0), 0)
        << result.err;
}

// One wrong command line. The message holds just the part that differs between rows; the test adds
// the "emrclient: " in front and the pointer to --help behind it.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class BadUsage : public ::testing::TestWithParam<UsageCase> {};

// Standard error is compared whole, so a second message would fail as well. The row OnlyOptions,
// for example, expects exactly "emrclient: no command given (see emrclient --help)" and a line
// end.
TEST_P(BadUsage, ShortMessageAndStatus2) {
    CliResult result = RunCli(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "emrclient: " + GetParam().message + " (see emrclient --help)\n");
}

// A record command that lacks nothing but --type. MissingRequired runs it as it stands; the other
// rows add --type 1 first, so that the message is about the mistake they add and not about the
// missing type.
const std::vector<std::string> kRecordWithoutType = {"record", "--server",    "S", "--patient",
                                                     "P",      "--residence", "R"};

// Both lists are taken by value and the copy is extended, so kRecordWithoutType stays the same for
// the rows that follow.
std::vector<std::string> With(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// An empty value (--library=) counts as no value, and an unknown option is named whether it stands
// before or after the command. For --buffer-size, zero, a wrong suffix and a number too large
// share one message; 99999999999999999999 is above 18446744073709551615, the largest 64-bit count.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"OnlyOptions", {"--utf8"}, "no command given"},
        UsageCase{"UnknownCommand", {"frobnicate"}, "unknown command frobnicate"},
        UsageCase{"XidWithoutXid", {"xid"}, "xid takes XID and at most one FILE"},
        UsageCase{"XidTooMany", {"xid", "5", "a", "b"}, "xid takes XID and at most one FILE"},
        UsageCase{"UnknownOption", {"xid", "--bogus", "5"}, "unknown option --bogus"},
        UsageCase{"UnknownLeadingOption", {"--bogus", "xid", "5"}, "unknown option --bogus"},
        UsageCase{"LibraryWithoutValue", {"--library"}, "option --library needs a value"},
        UsageCase{"LibraryEmpty", {"--library=", "xid", "5"}, "option --library needs a value"},
        UsageCase{
            "Utf8AndRaw", {"--utf8", "xid", "--raw", "5"}, "--utf8 and --raw exclude each other"},
        UsageCase{"FlagWithValue", {"xid", "--dom=yes", "5"}, "option --dom takes no value"},
        UsageCase{"MissingRequired", kRecordWithoutType, "missing option --type"},
        UsageCase{"GivenTwice", With(kRecordWithoutType, {"--type", "1", "--type", "2"}),
                  "option --type given twice"},
        UsageCase{"OptionOfAnotherCommand",
                  With(kRecordWithoutType, {"--type", "1", "--template", "2"}),
                  "unknown option --template"},
        UsageCase{"StrayArgument", With(kRecordWithoutType, {"--type", "1", "extra"}),
                  "record takes no argument extra"},
        UsageCase{"BufferSizeSuffix",
                  With(kRecordWithoutType, {"--type", "1", "--buffer-size", "12X"}),
                  "--buffer-size takes a byte count, optionally with K, M or G: 12X"},
        UsageCase{"BufferSizeZero", With(kRecordWithoutType, {"--type", "1", "--buffer-size", "0"}),
                  "--buffer-size takes a byte count, optionally with K, M or G: 0"},
        UsageCase{
            "BufferSizeTooLarge",
            With(kRecordWithoutType, {"--type", "1", "--buffer-size", "99999999999999999999"}),
            "--buffer-size takes a byte count, optionally with K, M or G: "
            "99999999999999999999"}),
    CaseName());

const std::string kDocument = "<?xml version=\"1.0\"?><t xid=\"5\">12</t>";

// The stand-in library has no GetXidData2: "xid --dom" tells which library was loaded.
bool LoadedStub(const CliResult& result) {
    return result.status == 5 &&
           result.err.find("the library has no export GetXidData2") != std::string::npos;
}

TEST(LibraryChoice, EnvironmentVariableNamesTheLibrary) {
    // No FILE is given, so the document goes in through standard input, RunCli's second argument;
    // the third adds to the program's environment.
    CliResult result =
        RunCli({"xid", "--dom", "5"}, kDocument, {{"EMRCLIENT_LIBRARY", StubLibraryPath()}});
    EXPECT_TRUE(LoadedStub(result)) << result.err;
}

TEST(LibraryChoice, OptionWinsOverEnvironment) {
    CliResult result = RunCli({"--library", RealLibraryPath(), "xid", "--dom", "5"}, kDocument,
                              {{"EMRCLIENT_LIBRARY", StubLibraryPath()}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "12\n");
}

TEST(LibraryChoice, OptionAfterTheCommand) {
    CliResult result = RunCli({"xid", "--dom", "5", "--library", StubLibraryPath()}, kDocument);
    EXPECT_TRUE(LoadedStub(result)) << result.err;
}

TEST(LibraryChoice, MissingLibraryGivesDlerrorText) {
    const std::string missing = ::testing::TempDir() + "no-such-libemrclient.so";
    CliResult result = RunCli({"--library", missing, "xid", "5"}, kDocument);
    EXPECT_EQ(result.status, 4);
    // The path stands twice: once from the command's own message and once at the start of the
    // dlerror text. The ending is glibc's wording.
    EXPECT_EQ(result.err, "emrclient: cannot load the library " + missing + ": " + missing +
                              ": cannot open shared object file: No such file or directory\n");
}

TEST(LibraryChoice, NotALibrary) {
    // The file exists and can be read but is no shared object, so loading fails later than for a
    // missing file, yet with the same status 4.
    TempFile text("not a shared object\n");
    CliResult result = RunCli({"--library", text.path(), "xid", "5"}, kDocument);
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.err.rfind("emrclient: cannot load the library " + text.path() + ": ", 0), 0)
        << result.err;
}

// An installed layout: bin/emrclient and lib/libemrclient.so.0 (here the stand-in). The
// library installed beside the program wins over the build tree's.
class InstalledLayout : public ::testing::Test {
  protected:
    // The process id keeps test programs running side by side out of each other's directory. Both
    // directories must exist before copy_file, which makes no parents and throws if the target is
    // already there. The program is copied, not linked, so that its own location lies inside this
    // layout.
    void SetUp() override {
        root_ = ::testing::TempDir() + "emrclient-install-" + std::to_string(getpid());
        std::filesystem::create_directories(root_ + "/bin");
        std::filesystem::create_directories(root_ + "/lib");
        std::filesystem::copy_file(CliPath(), Program());
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string Program() const { return root_ + "/bin/emrclient"; }

    std::string root_;
};

TEST_F(InstalledLayout, LibraryInLibBesideBin) {
    std::filesystem::create_symlink(StubLibraryPath(), root_ + "/lib/libemrclient.so.0");
    EXPECT_TRUE(LoadedStub(RunCli({"xid", "--dom", "5"}, kDocument, {}, Program())));
}

TEST_F(InstalledLayout, LibraryBesideTheProgram) {
    // Beside the program the library is found under its plain name, without the .0 that the lib
    // directory uses.
    std::filesystem::create_symlink(StubLibraryPath(), root_ + "/bin/libemrclient.so");
    EXPECT_TRUE(LoadedStub(RunCli({"xid", "--dom", "5"}, kDocument, {}, Program())));
}

TEST_F(InstalledLayout, BuildTreeLibraryLast) {
    // The layout holds no library at all here, so the value 12 shows that the search went on to
    // the real one outside it.
    CliResult result = RunCli({"xid", "--dom", "5"}, kDocument, {}, Program());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "12\n");
}

}  // namespace
}  // namespace emrclient::testing
