// SPDX-License-Identifier: Apache-2.0
// What only the DLL under Wine shows: the host's code page, loading and unloading in one
// process, and the standby servers read through the Windows environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "exports/record_test_support.h"
#include "windows/wine_host.h"

namespace emrclient::testing {
namespace {

class WineDllTest : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }
    void TearDown() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }
};

TEST_F(WineDllTest, HostRunsWithTheAnsiCodePage936) {
    HostLibrary library;
    EXPECT_EQ(HostAnsiCodePage(), 936u);
}

// Every call of an export fails when the stack pointer moved; this shows the check would see
// an export that leaves its arguments to the caller.
TEST_F(WineDllTest, StackCheckTellsTheConventionsApart) {
    StackCheckMoves moves = HostStackCheckMoves();
    EXPECT_EQ(moves.standardCall, 0);
    // Two arguments of four bytes left on the stack, which grows downwards.
    EXPECT_EQ(moves.cCall, -8);
}

// Loads the DLL, fetches a record (so the DLL makes sockets) and unloads it, twice. The host
// never uses sockets itself, so ws2_32 stays loaded only if the DLL keeps it loaded.
void LoadUseUnloadTwice() {
    for (int round = 0; round < 2; ++round) {
        HostLibrary library;
        HostBuffer xid;
        EXPECT_EQ(library.GetXidData2()("<t xid=\"5\">12</t>", "5", xid.data()), 1) << round;
        EXPECT_TRUE(xid.Holds("12")) << round;
        ScriptedServer server(Answer(Reply("<doc>\xE9\x94\x99</doc>")));
        HostBuffer fetched;
        EXPECT_EQ(
            library.InitParser2()(ServerText(server).c_str(), "P1", "R1", "2", fetched.data()), 1)
            << round;
        EXPECT_TRUE(fetched.Holds("<doc>\xB4\xED</doc>")) << round << ": " << fetched.Text();
    }
}

TEST_F(WineDllTest, LoadUseUnloadTwice) {
    LoadUseUnloadTwice();
}

// Wine's ws2_32 keeps state in the thread that made sockets; when it is unloaded and loaded
// again, sockets that thread makes cannot be switched to non-blocking mode. A host with one
// user-interface thread meets that on its second load unless ws2_32 stays loaded.
TEST_F(WineDllTest, LoadUseUnloadTwiceOnTheHostsMainThread) {
    HostCallsOnMainThread(true);
    LoadUseUnloadTwice();
    HostCallsOnMainThread(false);
}

TEST_F(WineDllTest, SecondLoadOfALoadedDllKeepsItUsable) {
    HostLibrary first;
    {
        HostLibrary second;
        HostBuffer buffer;
        EXPECT_EQ(second.GetXidData()("<t xid=\"5\">12</t>", "5", buffer.data()), 1);
    }
    HostBuffer buffer;
    EXPECT_EQ(first.GetXidData()("<t xid=\"5\">12</t>", "5", buffer.data()), 1);
    EXPECT_TRUE(buffer.Holds("12"));
}

// What Explorer's Details tab and inventory tools show: the project's version with the build's
// number as its fourth field (0 for a local build), the maker and the copyright.
TEST_F(WineDllTest, VersionResourceCarriesTheProjectVersionAndBuild) {
    const FileVersionInfo info = HostFileVersion(LibraryPath());
    const std::string version = EMRCLIENT_PROJECT_VERSION "." EMRCLIENT_BUILD_NUMBER;
    EXPECT_EQ(info.fixedFileVersion, version);
    EXPECT_EQ(info.fileVersion, version);
    EXPECT_EQ(info.productVersion, EMRCLIENT_PROJECT_VERSION);
    EXPECT_EQ(info.productName, "emrclient");
    EXPECT_EQ(info.originalFilename, "emrclient.dll");
    EXPECT_EQ(info.companyName, EMRCLIENT_COMPANY_NAME);
    EXPECT_EQ(info.legalCopyright, EMRCLIENT_LEGAL_COPYRIGHT);
    EXPECT_FALSE(info.fileDescription.empty());
}

// The endpoint is an address nobody listens on at the server's port; the standby entry is the
// server itself, on the endpoint's port. The variable is read into 1024 UTF-16 units with the
// terminator.
TEST_F(WineDllTest, StandbyServersComeFromTheEnvironmentWithinItsBuffer) {
    ScriptedServer server(Answer(Reply("<doc/>")));
    const std::string endpoint =
        AddressClosedOn(server.port()) + ":" + std::to_string(server.port());
    const std::string entry = "http://127.0.0.1";
    const std::string fits = std::string(1023 - entry.size(), ';') + entry;
    const std::string tooLong = ";" + fits;
    {
        setenv("SOAPCLIENT_STANDBY_SERVER", tooLong.c_str(), 1);
        HostLibrary library;
        HostBuffer buffer;
        EXPECT_EQ(library.InitParser3()(endpoint.c_str(), "", "R1", "3", buffer.data()), 0);
        EXPECT_TRUE(buffer.Holds(Gbk(u"链接WebService服务器错误."))) << buffer.Text();
    }
    {
        setenv("SOAPCLIENT_STANDBY_SERVER", fits.c_str(), 1);
        HostLibrary library;
        HostBuffer buffer;
        EXPECT_EQ(library.InitParser3()(endpoint.c_str(), "", "R1", "3", buffer.data()), 1);
        EXPECT_TRUE(buffer.Holds("<doc/>")) << buffer.Text();
        ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
        EXPECT_NE(server.Requests().at(0).find("\r\nHost: 127.0.0.1"), std::string::npos);
    }
}

}  // namespace
}  // namespace emrclient::testing
