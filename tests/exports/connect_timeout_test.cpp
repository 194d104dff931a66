// SPDX-License-Identifier: Apache-2.0
// SOAPCLIENT_CONNECT_TIMEOUT through the library as a host loads it: each connection attempt
// waits at most the setting, so an endpoint that never answers gives way to the standby
// server after that long instead of after 30 seconds.
#include <chrono>
#include <cstdlib>

#include "exports/record_test_support.h"
#include "support/closed_endpoint.h"
#include "support/scoped_environment.h"
#include "support/stalled_listener.h"

namespace emrclient::testing {
namespace {

using Clock = std::chrono::steady_clock;

class ConnectTimeoutTest : public RecordExportTest {
  protected:
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }

    // InitParser3 against the stalled endpoint; the time it took.
    Clock::duration Fetch(HostBuffer& buffer, int32_t expected) {
        const Clock::time_point start = Clock::now();
        const std::string server = "127.0.0.1:" + std::to_string(stalled.port());
        EXPECT_EQ(library.InitParser3()(server.c_str(), "", "R1", "3", buffer.data()), expected)
            << buffer.Text();
        return Clock::now() - start;
    }

    StalledListener stalled;
};

// An attempt takes the setting's wait: not less, and not more than a call's own work on top
// (a wait of twice the setting, as ACE's timed connector gives on Windows, is too long).
constexpr auto kSetting = std::chrono::seconds(1);
constexpr auto kMargin = std::chrono::milliseconds(800);

// The attempt ends after the setting's wait, neither at once nor after the default 30 s.
TEST_F(ConnectTimeoutTest, AnEndpointThatNeverAnswersFailsAfterTheSetting) {
    ScopedEnvironment timeout("SOAPCLIENT_CONNECT_TIMEOUT", "1");
    HostBuffer buffer;
    const Clock::duration took = Fetch(buffer, 0);
    EXPECT_TRUE(buffer.Holds(Gbk(u"链接WebService服务器错误."))) << buffer.Text();
    EXPECT_GE(took, kSetting - std::chrono::milliseconds(50));
    EXPECT_LT(took, kSetting + kMargin);
}

TEST_F(ConnectTimeoutTest, TheStandbyServerAnswersAfterTheSetting) {
    ScopedEnvironment timeout("SOAPCLIENT_CONNECT_TIMEOUT", "1");
    // An address where nothing holds the stalled port: another program may on 127.0.0.2.
    ScriptedServer::Options options;
    options.address = AddressClosedOn(stalled.port());
    options.port = stalled.port();
    ScriptedServer standby(Answer(Reply("<doc/>")), options);
    ScopedEnvironment servers("SOAPCLIENT_STANDBY_SERVER", options.address);
    HostBuffer buffer;
    const Clock::duration took = Fetch(buffer, 1);
    EXPECT_TRUE(buffer.Holds("<doc/>")) << buffer.Text();
    EXPECT_GE(took, kSetting - std::chrono::milliseconds(50));
    EXPECT_LT(took, kSetting + kMargin);
}

}  // namespace
}  // namespace emrclient::testing
