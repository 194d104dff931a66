// SPDX-License-Identifier: Apache-2.0
// Fall-back to the standby servers. The endpoint is a loopback address where nothing listens
// on the port that a scripted server holds on another loopback address, so connecting to the
// endpoint is refused at once while standby entries on the same port reach that server. Entries
// meant to fail are such addresses too.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "soap/exchange.h"
#include "soap/exchange_test_support.h"
#include "soap/recording_protocol.h"
#include "soap/standby_list_guard.h"
#include "support/closed_endpoint.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace emrclient {
namespace {

using namespace testing;

const WideString kPath = u"/wsORDO/wsORDO.dll?Handler=BaseEMRService";
const std::string kReply = HttpResponse(SoapResponse("GetXml", "<root/>"));

// The fixture gives a test an unfilled standby list and an unset variable, so the test alone
// decides what the list will hold. Once a reading has given an entry, later tests in the same
// process are skipped here.
class StandbyFailoverTest : public ::testing::Test {
  protected:
    void SetUp() override { EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST(); }
    void TearDown() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }

    // Points the protocol at the endpoint and runs one exchange, returning the exception's
    // message, or empty text when nothing was thrown. The caller owns the protocol, so it can
    // inspect the hosts tried and the settings left behind.
    WideString Run(RecordingProtocol& protocol, const std::string& endpoint, std::uint16_t port) {
        protocol.SetServer(Wide(endpoint), kPath, port);
        ResultList results;
        WideString message = MessageOf([&] { Exchange(protocol, u"GetXml", {}, results); });
        return message == u"(no exception)" ? WideString() : message;
    }
};

TEST_F(StandbyFailoverTest, EntriesAreTriedInOrderOnTheEndpointsPortAndPath) {
    ScriptedServer standby(Answer(kReply), {"127.0.0.3"});
    // Another program may hold the port on 127.0.0.4: later takes an address where it is free.
    ScriptedServer later(Answer(kReply), {AddressClosedOn(standby.port()), standby.port()});
    std::string port = std::to_string(standby.port());
    // The endpoint and the first entry.
    const std::vector<std::string> down = AddressesClosedOn(standby.port(), 2);
    setenv("SOAPCLIENT_STANDBY_SERVER",
           (down[1] + ";no-such-host.invalid;;127.0.0.3:" + port + ";http://127.0.0.3;" +
            later.address())
               .c_str(),
           1);
    RecordingProtocol protocol;
    EXPECT_EQ(Run(protocol, down[0], standby.port()), u"");
    // An entry with a port is taken whole as a host name, fails to resolve, and is passed over.
    EXPECT_EQ(protocol.requestHosts,
              (std::vector<std::string>{down[0], down[1], "no-such-host.invalid",
                                        "127.0.0.3:" + port, "127.0.0.3"}));
    ASSERT_TRUE(standby.WaitForRequests(1, kWaitLimit));
    std::string request = standby.Requests().at(0);
    EXPECT_EQ(request, protocol.LastRequest());
    EXPECT_EQ(request.substr(0, request.find("Content-Type")),
              "POST /wsORDO/wsORDO.dll?Handler=BaseEMRService HTTP/1.1\r\nHost: 127.0.0.3:" + port +
                  "\r\n");
    EXPECT_EQ(protocol.GetHost(), "127.0.0.3");
    EXPECT_EQ(protocol.GetPath(), kPath);
    EXPECT_EQ(protocol.GetPort(), standby.port());
    EXPECT_EQ(later.ConnectionCount(), 0u);
}

TEST_F(StandbyFailoverTest, FailedFallBackLeavesTheLastEntryAsHost) {
    // This server is not on the list; it holds the port on which the other addresses must refuse.
    ScriptedServer holder(Answer(kReply), {"127.0.0.3"});
    // The endpoint and both entries.
    const std::vector<std::string> down = AddressesClosedOn(holder.port(), 3);
    setenv("SOAPCLIENT_STANDBY_SERVER", (down[1] + ";" + down[2]).c_str(), 1);
    RecordingProtocol protocol;
    EXPECT_EQ(Run(protocol, down[0], holder.port()), u"链接WebService服务器错误.");
    // The hosts tried match the vector in order: the endpoint first, then the two entries as
    // listed.
    EXPECT_EQ(protocol.requestHosts, down);
    EXPECT_EQ(protocol.GetHost(), down[2]);
}

TEST_F(StandbyFailoverTest, ListReadOnceIsKeptThoughTheVariableChanges) {
    ScriptedServer standby(Answer(kReply), {"127.0.0.3"});
    // The endpoint and the one entry the list keeps.
    const std::vector<std::string> down = AddressesClosedOn(standby.port(), 2);
    setenv("SOAPCLIENT_STANDBY_SERVER", down[1].c_str(), 1);
    RecordingProtocol first;
    EXPECT_EQ(Run(first, down[0], standby.port()), u"链接WebService服务器错误.");
    // This address does answer, so a second reading of the variable would make the next exchange
    // succeed.
    setenv("SOAPCLIENT_STANDBY_SERVER", "127.0.0.3", 1);
    // A new protocol object shows that the list is kept outside the protocol.
    RecordingProtocol second;
    EXPECT_EQ(Run(second, down[0], standby.port()), u"链接WebService服务器错误.");
    EXPECT_EQ(second.requestHosts, down);
    EXPECT_EQ(standby.ConnectionCount(), 0u);
}

TEST_F(StandbyFailoverTest, VariableIsReadAgainWhileItGaveNoEntry) {
    ScriptedServer standby(Answer(kReply), {"127.0.0.3"});
    const std::string down = AddressClosedOn(standby.port());
    // Separators alone give no entry, so the list stays unfilled and the next exchange reads the
    // variable again.
    setenv("SOAPCLIENT_STANDBY_SERVER", ";;", 1);
    RecordingProtocol first;
    EXPECT_EQ(Run(first, down, standby.port()), u"链接WebService服务器错误.");
    EXPECT_EQ(first.requestHosts, std::vector<std::string>{down});
    setenv("SOAPCLIENT_STANDBY_SERVER", "127.0.0.3", 1);
    RecordingProtocol second;
    EXPECT_EQ(Run(second, down, standby.port()), u"");
    EXPECT_EQ(second.reply, kReply);
}

TEST_F(StandbyFailoverTest, TooLongVariableGivesNoStandbyServers) {
    ScriptedServer standby(Answer(kReply), {"127.0.0.3"});
    std::string value = "127.0.0.3;";
    // Padding with separators adds no entries, so the value still names one working server and its
    // length of 1024 is the sole reason for ignoring it.
    value.resize(1024, ';');
    setenv("SOAPCLIENT_STANDBY_SERVER", value.c_str(), 1);
    const std::string down = AddressClosedOn(standby.port());
    RecordingProtocol protocol;
    EXPECT_EQ(Run(protocol, down, standby.port()), u"链接WebService服务器错误.");
    EXPECT_EQ(protocol.requestHosts, std::vector<std::string>{down});
}

// The endpoints these tests take for down.
TEST(ClosedEndpoint, PortIsRefusedWhereAListeningOneIsNot) {
    // The failover tests rest on these helpers: an address taken for down must refuse, and a
    // listening one must not.
    const std::uint16_t port = ClosedPort();
    EXPECT_TRUE(ConnectionRefused("127.0.0.1", port));
    ScriptedServer server(Answer(kReply));
    EXPECT_FALSE(ConnectionRefused("127.0.0.1", server.port()));
}

TEST(ClosedEndpoint, AddressesPassOverServersWithoutConnectingToThem) {
    ScriptedServer first(Answer(kReply), {"127.0.0.2"});
    ScriptedServer second(Answer(kReply), {AddressClosedOn(first.port()), first.port()});
    const std::vector<std::string> down = AddressesClosedOn(first.port(), 3);
    ASSERT_EQ(down.size(), 3u);
    EXPECT_EQ(std::set<std::string>(down.begin(), down.end()).size(), 3u);
    for (const std::string& address : down) {
        EXPECT_NE(address, first.address());
        EXPECT_NE(address, second.address());
        EXPECT_TRUE(ConnectionRefused(address, first.port())) << address;
    }
    EXPECT_EQ(first.ConnectionCount(), 0u);
    EXPECT_EQ(second.ConnectionCount(), 0u);
}

}  // namespace
}  // namespace emrclient
