// SPDX-License-Identifier: Apache-2.0
// SOAPCLIENT_RECEIVE_TIMEOUT through the library as a host loads it (and, under Wine, through
// the DLL): a setting beyond the longest wait the system takes is that longest wait, never
// "no wait" and never "no limit"; a tiny one is the shortest wait, not none.
#include <chrono>
#include <cstdlib>

#include "exports/record_test_support.h"
#include "support/scoped_environment.h"

namespace emrclient::testing {
namespace {

class ReceiveTimeoutTest : public RecordExportTest {
  protected:
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }
};

// Each of these once wrapped around to a wait of zero or of for ever on Linux; a wait of zero
// fails the read of a reply that comes a moment late.
TEST_F(ReceiveTimeoutTest, SettingBeyondTheRangeWaitsForALateReply) {
    for (const char* value :
         {"2147483.647", "2147483.648", "4294967.295", "4294967.296", "1e300"}) {
        ScopedEnvironment timeout("SOAPCLIENT_RECEIVE_TIMEOUT", value);
        ScriptedServer server(
            ConnectionScript().Pause(std::chrono::milliseconds(150)).Send(Reply("<doc/>")));
        HostBuffer buffer;
        EXPECT_EQ(library.InitParser3()(ServerText(server).c_str(), "", "R1", "3", buffer.data()),
                  1)
            << value << ": " << buffer.Text();
        EXPECT_TRUE(buffer.Holds("<doc/>")) << value;
    }
}

TEST_F(ReceiveTimeoutTest, TinySettingEndsTheWaitForAServerThatNeverAnswers) {
    ScopedEnvironment timeout("SOAPCLIENT_RECEIVE_TIMEOUT", "1e-9");
    ScriptedServer server(NeverAnswer());
    HostBuffer buffer;
    EXPECT_EQ(library.InitParser3()(ServerText(server).c_str(), "", "R1", "3", buffer.data()), 0);
    EXPECT_TRUE(buffer.Holds(Gbk(u"WebService调用错误: GetTemplateXml"))) << buffer.Text();
}

}  // namespace
}  // namespace emrclient::testing
