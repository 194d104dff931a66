// SPDX-License-Identifier: Apache-2.0
// A server that accepts and never answers ends a command within the receive time-out, and
// check and --verbose say so with the time actually waited; a call log that cannot be
// written is named by check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cli/cli_process.h"
#include "json_value.h"
#include "support/scripted_server.h"

namespace emrclient::testing {
namespace {

std::string Endpoint(const ScriptedServer& server) {
    return server.address() + ":" + std::to_string(server.port());
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

ScriptedServer::Options Quick() {
    // The 20 s lifetime is far longer than the 0.3 s receive time-out set below, so the client's
    // time-out is meant to end the wait, not the server's end.
    ScriptedServer::Options options;
    options.quietTime = std::chrono::milliseconds(20);
    options.lifetime = std::chrono::milliseconds(20000);
    return options;
}

// The milliseconds column of the first line holding `part`.
double MillisecondsOnLine(const std::string& text, const std::string& part) {
    // When `part` is missing, `at` is npos, the second search starts past the end and gives npos
    // too, and the result is -1, which fails a caller's check for at least 300.
    const std::size_t at = text.find(part);
    const std::size_t end = text.find(" ms\n", at);
    if (at == std::string::npos || end == std::string::npos) {
        return -1;
    }
    // `end` is the space before "ms", so the search backwards starts one character earlier to find
    // the space in front of the number: in "x 301 ms\n" `end` is 5, `start` is 1 and the text
    // converted is "301".
    const std::size_t start = text.rfind(' ', end - 1);
    return std::stod(text.substr(start + 1, end - start - 1));
}

TEST(NeverAnswering, CheckReportsTheReceiveTimeOutWithTheTimeWaited) {
    ScriptedServer server(NeverAnswer(), Quick());
    // The setting is in seconds, while check reports it in milliseconds: 0.3 becomes "within 300
    // ms".
    const Environment wait{{"SOAPCLIENT_RECEIVE_TIMEOUT", "0.3"}};
    const CliResult text = RunCli({"check", "--server", Endpoint(server)}, "", wait);
    EXPECT_EQ(text.status, 10) << text.out << text.err;
    const std::string line = "receive timed out: no reply within 300 ms";
    EXPECT_TRUE(Has(text.out, line)) << text.out;
    // The message only repeats the limit; this column holds the measured time, which must not be
    // shorter than the limit.
    EXPECT_GE(MillisecondsOnLine(text.out, line), 300) << text.out;

    const CliResult json = RunCli({"check", "--server", Endpoint(server), "--json"}, "", wait);
    std::optional<cli::JsonValue> report = cli::ParseJson(json.out);
    // An assertion that ends the test, since the lines after it dereference the optional.
    ASSERT_TRUE(report) << json.out;
    const auto& services = report->Get("servers").items.at(0).Get("services").items;
    // Without a fixed count an empty list would pass the loop below with nothing checked.
    ASSERT_EQ(services.size(), 3u);
    for (const cli::JsonValue& service : services) {
        EXPECT_EQ(service.Get("error").text, line);
        EXPECT_GE(service.Get("ms").number, 300);
        EXPECT_FALSE(service.Get("served").boolean);
    }
}

TEST(NeverAnswering, AFetchEndsAndVerboseSaysTheReceiveTimedOut) {
    ScriptedServer server(NeverAnswer(), Quick());
    const CliResult result =
        RunCli({"--library", RealLibraryPath(), "xml", "--server", Endpoint(server), "--residence",
                "R", "--type", "2", "--verbose"},
               "", {{"SOAPCLIENT_RECEIVE_TIMEOUT", "0.3"}});
    // A fetch that times out exits with 1, where check exits with 10 for the same silence.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(
        Has(result.err,
            "    receive timed out: no whole reply within 0.3 s (SOAPCLIENT_RECEIVE_TIMEOUT)\n"))
        << result.err;
    EXPECT_TRUE(Has(result.err,
                    "request failed (InitParser gives no reason); the call log above "
                    "shows how it ended\n"))
        << result.err;
}

// Gives each test an empty directory of its own and a server to check against. The process id in
// the name keeps test processes running at the same time apart, and TearDown removes the directory
// so that the next test in this process can use the same name.
class UnwritableLog : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = ::testing::TempDir() + "emrclient-log-" + std::to_string(::getpid());
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }
    CliResult Check(const std::string& log, bool json = false) {
        std::vector<std::string> args{"check", "--server", Endpoint(server_)};
        if (json) {
            args.push_back("--json");
        }
        return RunCli(args, "", {{"SOAPCLIENT_LOG", log}});
    }
    std::string directory_;
    ScriptedServer server_{AcceptThenClose(), Quick()};
};

TEST_F(UnwritableLog, CheckSaysWhyTheLibraryWritesNoLog) {
    struct Case {
        std::string path;
        std::string why;
    };
    std::filesystem::create_directories(directory_ + "/a-directory");
    // The link's target is never created, so if target.log exists at the end, something was
    // written through the link.
    std::filesystem::create_symlink(directory_ + "/target.log", directory_ + "/link.log");
    const Case cases[] = {
        {"/nonexistent/x.log", "No such file or directory"},
        {directory_ + "/a-directory", "not a regular file"},
        {directory_ + "/link.log", "a symbolic link, which the library does not follow"},
    };
    for (const Case& c : cases) {
        const CliResult text = Check(c.path);
        EXPECT_TRUE(Has(text.out, "  SOAPCLIENT_LOG              " + c.path)) << text.out;
        EXPECT_TRUE(Has(text.out, "(set; cannot be opened for appending: " + c.why + ")\n"))
            << text.out;
        EXPECT_TRUE(Has(text.out, "note: the library writes no call log: " + c.path + ": " + c.why))
            << text.out;
        // A second run of check, as JSON, must give the same reason as the text report, here as
        // the bare value of log_error.
        std::optional<cli::JsonValue> report = cli::ParseJson(Check(c.path, true).out);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->Get("settings").Get("log_error").text, c.why);
    }
    EXPECT_FALSE(std::filesystem::exists(directory_ + "/target.log"));
}

TEST_F(UnwritableLog, AWritableLogIsLeftAsItWas) {
    const std::string fresh = directory_ + "/fresh.log";
    const CliResult text = Check(fresh);
    EXPECT_TRUE(Has(text.out, "  SOAPCLIENT_LOG              " + fresh)) << text.out;
    // The parenthesis right after "set" matters: a log that cannot be opened shows as "(set;
    // cannot be opened ...".
    EXPECT_TRUE(Has(text.out, " (set)\n")) << text.out;
    EXPECT_FALSE(Has(text.out, "cannot be opened")) << text.out;
    // The check makes no file and writes nothing into one that is there.
    EXPECT_FALSE(std::filesystem::exists(fresh));
    TempFile existing("a line\n");
    Check(existing.path());
    EXPECT_EQ(existing.Read(), "a line\n");
    std::optional<cli::JsonValue> report = cli::ParseJson(Check(existing.path(), true).out);
    ASSERT_TRUE(report);
    // With a usable log the reason is null, not an empty text.
    EXPECT_TRUE(report->Get("settings").Get("log_error").IsNull());
}

}  // namespace
}  // namespace emrclient::testing
