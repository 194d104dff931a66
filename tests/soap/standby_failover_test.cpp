// Fall-back to the standby servers. The endpoint is 127.0.0.2 on a port that a scripted server
// holds on another loopback address, so connecting to the endpoint is refused at once while
// standby entries on the same port reach that server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soap/exchange.h"
#include "soap/exchange_test_support.h"
#include "soap/recording_protocol.h"
#include "soap/standby_list_guard.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace emrclient {
namespace {

using namespace testing;

const WideString kPath = u"/wsORDO/wsORDO.dll?Handler=BaseEMRService";
const std::string kReply = HttpResponse(SoapResponse("GetXml", "<root/>"));

class StandbyFailoverTest : public ::testing::Test {
  protected:
    void SetUp() override { EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST(); }
    void TearDown() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }

    WideString Run(RecordingProtocol& protocol, std::uint16_t port) {
        protocol.SetServer(u"127.0.0.2", kPath, port);
        ResultList results;
        WideString message = MessageOf([&] { Exchange(protocol, u"GetXml", {}, results); });
        return message == u"(no exception)" ? WideString() : message;
    }
};

TEST_F(StandbyFailoverTest, EntriesAreTriedInOrderOnTheEndpointsPortAndPath) {
    ScriptedServer standby(Answer(kReply), {"127.0.0.3"});
    ScriptedServer later(Answer(kReply), {"127.0.0.4", standby.port()});
    std::string port = std::to_string(standby.port());
    setenv("SOAPCLIENT_STANDBY_SERVER",
           ("127.0.0.5;no-such-host.invalid;;127.0.0.3:" + port + ";http://127.0.0.3;127.0.0.4")
               .c_str(),
           1);
    RecordingProtocol protocol;
    EXPECT_EQ(Run(protocol, standby.port()), u"");
    // An entry with a port is taken whole as a host name, fails to resolve, and is passed over.
    EXPECT_EQ(protocol.requestHosts,
              (std::vector<std::string>{"127.0.0.2", "127.0.0.5", "no-such-host.invalid",
                                        "127.0.0.3:" + port, "127.0.0.3"}));
    ASSERT_TRUE(standby.WaitForRequests(1, kWaitLimit));
    std::string request = standby.Requests().at(0);
    EXPECT_EQ(request, protocol.LastRequest());
    EXPECT_EQ(request.substr(0, request.find("Content-Type")),
              "POST /wsORDO/wsORDO.dll?Handler=BaseEMRService HTTP/1.1\r\nHost: 127.0.0.3:" + port +
                  "\r\n");
    EXPECT_EQ(protocol.GetHost(), "127.0.0.3");
    EXPECT_EQ(protocol.GetPath(), kPath);
    EXPECT_EQ(protocol.port(), standby.port());
    EXPECT_EQ(later.ConnectionCount(), 0u);
}

TEST_F(StandbyFailoverTest, FailedFallBackLeavesTheLastEntryAsHost) {
    ScriptedServer holder(Answer(kReply), {"127.0.0.3"});
    setenv("SOAPCLIENT_STANDBY_SERVER", "127.0.0.5;127.0.0.6", 1);
    RecordingProtocol protocol;
    EXPECT_EQ(Run(protocol, holder.port()), u"链接WebService服务器错误.");
    EXPECT_EQ(protocol.requestHosts,
              (std::vector<std::string>{"127.0.0.2", "127.0.0.5", "127.0.0.6"}));
    EXPECT_EQ(protocol.GetHost(), "127.0.0.6");
}

TEST_F(StandbyFailoverTest, ListReadOnceIsKeptThoughTheVariableChanges) {
    ScriptedServer standby(Answer(kReply), {"127.0.0.3"});
    setenv("SOAPCLIENT_STANDBY_SERVER", "127.0.0.5", 1);
    RecordingProtocol first;
    EXPECT_EQ(Run(first, standby.port()), u"链接WebService服务器错误.");
    setenv("SOAPCLIENT_STANDBY_SERVER", "127.0.0.3", 1);
    RecordingProtocol second;
    EXPECT_EQ(Run(second, standby.port()), u"链接WebService服务器错误.");
    EXPECT_EQ(second.requestHosts, (std::vector<std::string>{"127.0.0.2", "127.0.0.5"}));
    EXPECT_EQ(standby.ConnectionCount(), 0u);
}

TEST_F(StandbyFailoverTest, VariableIsReadAgainWhileItGaveNoEntry) {
    ScriptedServer standby(Answer(kReply), {"127.0.0.3"});
    setenv("SOAPCLIENT_STANDBY_SERVER", ";;", 1);
    RecordingProtocol first;
    EXPECT_EQ(Run(first, standby.port()), u"链接WebService服务器错误.");
    EXPECT_EQ(first.requestHosts, std::vector<std::string>{"127.0.0.2"});
    setenv("SOAPCLIENT_STANDBY_SERVER", "127.0.0.3", 1);
    RecordingProtocol second;
    EXPECT_EQ(Run(second, standby.port()), u"");
    EXPECT_EQ(second.reply, kReply);
}

TEST_F(StandbyFailoverTest, TooLongVariableGivesNoStandbyServers) {
    ScriptedServer standby(Answer(kReply), {"127.0.0.3"});
    std::string value = "127.0.0.3;";
    value.resize(1024, ';');
    setenv("SOAPCLIENT_STANDBY_SERVER", value.c_str(), 1);
    RecordingProtocol protocol;
    EXPECT_EQ(Run(protocol, standby.port()), u"链接WebService服务器错误.");
    EXPECT_EQ(protocol.requestHosts, std::vector<std::string>{"127.0.0.2"});
}

}  // namespace
}  // namespace emrclient
