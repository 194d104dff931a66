// SPDX-License-Identifier: Apache-2.0
// SOAPCLIENT_CALL_TIMEOUT through the library as a host loads it (and, under Wine, through the
// DLL): the whole exchange, from the first connection attempt to the reply's last byte, ends
// by the setting, however patiently a server trickles its reply or stalls its connects; unset,
// a slow but steady reply arrives whole as it always has.
#include <chrono>
#include <cstdlib>
#include <vector>

#include "exports/record_test_support.h"
#include "support/scoped_environment.h"
#include "support/stalled_listener.h"

namespace emrclient::testing {
namespace {

using Clock = std::chrono::steady_clock;

class CallTimeoutTest : public RecordExportTest {
  protected:
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }

    // InitParser3 against server; its code and the time it took.
    std::pair<int32_t, Clock::duration> Fetch(const std::string& server, HostBuffer& buffer) {
        const Clock::time_point start = Clock::now();
        const int32_t code = library.InitParser3()(server.c_str(), "", "R1", "3", buffer.data());
        return {code, Clock::now() - start};
    }
};

// A reply sent in twenty-four pieces 100 ms apart: every read waits far less than the receive
// time-out, and the whole takes over two seconds.
ConnectionScript Trickle() {
    const std::string reply = Reply("<doc>" + std::string(200, 'x') + "</doc>");
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < 24; ++i) {
        cuts.push_back(reply.size() * i / 24);
    }
    return AnswerInPieces(reply, cuts, std::chrono::milliseconds(100));
}

TEST_F(CallTimeoutTest, ATricklingReplyEndsAtTheSetting) {
    ScopedEnvironment receive("SOAPCLIENT_RECEIVE_TIMEOUT", "5");
    ScopedEnvironment call("SOAPCLIENT_CALL_TIMEOUT", "0.4");
    ScriptedServer server(Trickle());
    HostBuffer buffer;
    const auto [code, took] = Fetch(ServerText(server), buffer);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(buffer.Holds(Gbk(u"解析SOAP XML错误."))) << buffer.Text();
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::milliseconds(1800));
}

TEST_F(CallTimeoutTest, UnsetOrZeroLeavesASlowReplyWhole) {
    for (const char* value : {"", "0", "no"}) {
        ScopedEnvironment call("SOAPCLIENT_CALL_TIMEOUT", value);
        ScriptedServer server(Trickle());
        HostBuffer buffer;
        EXPECT_EQ(Fetch(ServerText(server), buffer).first, 1) << value << ": " << buffer.Text();
        EXPECT_TRUE(buffer.Holds("<doc>" + std::string(200, 'x') + "</doc>")) << value;
    }
}

// The deadline covers the connection attempts too: with a 30-second connect time-out, an
// endpoint that never answers gives way at the call's end, and no standby server is tried
// after it.
TEST_F(CallTimeoutTest, ConnectionAttemptsEndAtTheSetting) {
    StalledListener stalled;
    ScopedEnvironment call("SOAPCLIENT_CALL_TIMEOUT", "0.3");
    ScopedEnvironment servers("SOAPCLIENT_STANDBY_SERVER", "127.0.0.1");
    HostBuffer buffer;
    const auto [code, took] = Fetch("127.0.0.1:" + std::to_string(stalled.port()), buffer);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(buffer.Holds(Gbk(u"链接WebService服务器错误."))) << buffer.Text();
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace emrclient::testing
