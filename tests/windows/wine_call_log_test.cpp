// SPDX-License-Identifier: Apache-2.0
// The call log of the DLL under Wine: SOAPCLIENT_LOG read from the Windows environment, the
// lines appended through CreateFileW (Wine's Z: drive is this machine's root), and a log that
// cannot be written leaving the results as they are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "exports/record_test_support.h"
#include "json_value.h"
#include "support/scoped_environment.h"

namespace emrclient::testing {
namespace {

// A Linux path as the Windows host names it.
std::string OnDriveZ(const std::string& path) {
    std::string windows = "Z:" + path;
    for (char& c : windows) {
        c = c == '/' ? '\\' : c;
    }
    return windows;
}

class WineCallLogTest : public RecordExportTest {
  protected:
    void SetUp() override {
        unsetenv("SOAPCLIENT_STANDBY_SERVER");
        char pattern[] = "/tmp/emrclient-wine-log-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override {
        ::unlink((directory + "/calls.log").c_str());
        ::rmdir(directory.c_str());
    }

    std::string directory;
};

TEST_F(WineCallLogTest, EachExportCallAppendsOneLine) {
    ScopedEnvironment log("SOAPCLIENT_LOG", OnDriveZ(directory + "/calls.log"));
    ScriptedServer server(Answer(Reply("<doc/>")));
    HostBuffer buffer;
    ASSERT_EQ(library.InitParser3()(ServerText(server).c_str(), "", "R1001", "3", buffer.data()),
              1);
    ASSERT_EQ(library.GetXidData()("<a xid=\"k\">v</a>", "k", buffer.data()), 1);
    std::ifstream in(directory + "/calls.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::istringstream lines(text.str());
    std::string line;
    std::vector<cli::JsonValue> parsed;
    while (std::getline(lines, line)) {
        std::optional<cli::JsonValue> value = cli::ParseJson(line);
        ASSERT_TRUE(value) << line;
        parsed.push_back(*value);
    }
    ASSERT_EQ(parsed.size(), 2u) << text.str();
    EXPECT_EQ(parsed[0].Get("export").text, "InitParser3");
    EXPECT_EQ(parsed[0].Get("code").number, 1);
    EXPECT_EQ(parsed[0].Get("result_bytes").number, 6);
    const cli::JsonValue& attempt = parsed[0].Get("calls").items.at(0).Get("attempts").items.at(0);
    EXPECT_TRUE(attempt.Get("connected").boolean);
    EXPECT_EQ(parsed[1].Get("export").text, "GetXidData");
    EXPECT_GT(parsed[1].Get("tid").number, 0);
    EXPECT_EQ(text.str().find("R1001"), std::string::npos);
}

TEST_F(WineCallLogTest, AFailedConnectNamesItsReason) {
    ScopedEnvironment log("SOAPCLIENT_LOG", OnDriveZ(directory + "/calls.log"));
    HostBuffer buffer;
    ASSERT_EQ(library.InitParser3()(NobodyListens().c_str(), "", "R1", "3", buffer.data()), 0);
    std::ifstream in(directory + "/calls.log", std::ios::binary);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    std::optional<cli::JsonValue> value = cli::ParseJson(line);
    ASSERT_TRUE(value) << line;
    EXPECT_EQ(value->Get("failure").text, "链接WebService服务器错误.");
    EXPECT_EQ(value->Get("calls").items.at(0).Get("attempts").items.at(0).Get("reason").text,
              "refused")
        << line;
}

// A log that cannot be written, or a path that is no plain file, leaves the result as it is:
// a missing folder, a directory and a device. (A link is a reparse point on Windows; Wine shows
// this machine's symbolic links as the files they name, so that refusal is not seen here.)
TEST_F(WineCallLogTest, ALogThatCannotBeWrittenChangesNoResult) {
    ScriptedServer server(Answer(Reply("<doc/>")));
    const auto fetch = [&] {
        HostBuffer buffer;
        const int32_t code =
            library.InitParser3()(ServerText(server).c_str(), "", "R1", "3", buffer.data());
        return std::make_pair(code, buffer.Text());
    };
    const auto without = fetch();
    for (const std::string& path : {OnDriveZ(directory + "/no/such/folder/calls.log"),
                                    OnDriveZ(directory), std::string("NUL")}) {
        ScopedEnvironment log("SOAPCLIENT_LOG", path);
        EXPECT_EQ(fetch(), without) << path;
    }
}

}  // namespace
}  // namespace emrclient::testing
