// SPDX-License-Identifier: Apache-2.0
// Every export against the sample record service, which answers on a real SOAP stack in
// chunked transfer coding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/closed_endpoint.h"
#include "support/gbk.h"
#include "support/host_buffer.h"
#include "support/host_library.h"
#include "support/scoped_environment.h"

namespace emrclient::testing {
namespace {

// Calls the library's exports over loopback against a running record service and checks the return
// code together with the text left in the host's buffer. The port comes from a file read while the
// fixture is constructed; SetUp then clears the standby setting and stops a test whose address has
// no port. The chart test works in two stages: the text one export returns is the input from which
// two others take single values. The last test turns the standby setting on again and aims at an
// address where nothing listens.
std::string Server() {
    std::ifstream file(SAMPLE_SERVICE_PORT_FILE);
    std::string port;
    file >> port;
    return "127.0.0.1:" + port;
}

bool Contains(const HostBuffer& buffer, const std::string& text) {
    return buffer.Text().find(text) != std::string::npos;
}

class SampleServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A standby server inherited from the shell could answer for a failed endpoint and hide
        // the failure.
        unsetenv("SOAPCLIENT_STANDBY_SERVER");
        // With a missing or empty port file the extraction leaves the port empty, so the address
        // ends at its colon.
        ASSERT_NE(server, "127.0.0.1:") << "the sample service is not running";
    }
    HostLibrary library;
    std::string server = Server();
};

TEST_F(SampleServiceTest, BaseRecordAndTemplate) {
    HostBuffer record;
    ASSERT_EQ(library.InitParser()(server.c_str(), "R1001", "1", record.data()), 1);
    EXPECT_TRUE(Contains(record, "<admission_record>")) << record.Text();
    EXPECT_TRUE(Contains(record, Gbk(u"李明华")));
    // The declaration travels unchanged.
    EXPECT_EQ(record.Text().rfind("<?xml version=\"1.0\" encoding=\"utf-16\"?>", 0), 0u);

    HostBuffer templateText;
    ASSERT_EQ(library.InitParser3()(server.c_str(), "", "R1001", "1", templateText.data()), 1);
    EXPECT_FALSE(templateText.Text().empty());
}

TEST_F(SampleServiceTest, ReportsByType) {
    HostBuffer lis;
    // The fourth argument picks the report: 50 and 60 are two report types, 6 is the temperature
    // chart and 0 the composite record.
    ASSERT_EQ(library.InitParser2()(server.c_str(), "P10001", "R1001", "50", lis.data()), 1);
    EXPECT_TRUE(Contains(lis, "<lis_report>")) << lis.Text();
    HostBuffer pacs;
    ASSERT_EQ(library.InitParser2()(server.c_str(), "P10001", "R1001", "60", pacs.data()), 1);
    EXPECT_TRUE(Contains(pacs, "P10001")) << pacs.Text();
}

TEST_F(SampleServiceTest, TemperatureChartAndItsValues) {
    HostBuffer chart;
    ASSERT_EQ(library.InitParser2()(server.c_str(), "P10001", "R1001", "6", chart.data()), 1);
    EXPECT_TRUE(Contains(chart, "<root xid=\"root\">")) << chart.Text();
    EXPECT_TRUE(Contains(chart, "xid=\"temperature\""));

    HostBuffer value;
    ASSERT_EQ(library.GetXidData()(chart.Text().c_str(), "temperature", value.data()), 1);
    EXPECT_TRUE(value.Holds("36.8"));
    HostBuffer domValue;
    ASSERT_EQ(library.GetXidData2()(chart.Text().c_str(), "pulse", domValue.data()), 1);
    EXPECT_TRUE(domValue.Holds("78"));
}

TEST_F(SampleServiceTest, TemperatureChartWithoutIntimeIsEmpty) {
    HostBuffer chart;
    ASSERT_EQ(library.InitParser2()(server.c_str(), "P10004", "R1004", "6", chart.data()), 1);
    // Contains finds an empty string in any text, so it could not show that the result is empty.
    EXPECT_TRUE(chart.Holds(""));
}

TEST_F(SampleServiceTest, CompositeRecord) {
    HostBuffer record;
    ASSERT_EQ(library.InitParser2()(server.c_str(), "P10001", "R1001", "0", record.data()), 1);
    const std::string text = record.Text();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-16\"?><root><sub_root>", 0), 0u)
        << text;
    EXPECT_NE(text.find("<sub_root xid=\"root\">"), std::string::npos);
    // The two closing tags are 11 and 7 characters long, hence the last 18.
    EXPECT_EQ(text.substr(text.size() - 18), "</sub_root></root>");
}

TEST_F(SampleServiceTest, UnknownPatientIsAFault) {
    HostBuffer buffer;
    // InitParser2 returns 0 and puts the fault's text in the buffer, while InitParser below
    // returns 0 and leaves the buffer as it was.
    EXPECT_EQ(library.InitParser2()(server.c_str(), "P99999", "R9999", "50", buffer.data()), 0);
    EXPECT_EQ(buffer.Text().rfind(Gbk(u"WebService函数调用返回错误: "), 0), 0u) << buffer.Text();
    HostBuffer silent;
    EXPECT_EQ(library.InitParser()(server.c_str(), "R9999", "1", silent.data()), 0);
    EXPECT_TRUE(silent.Untouched());
}

TEST_F(SampleServiceTest, FailoverToAStandbyServer) {
    // Nothing listens on the endpoint at the service's port; the standby server is tried on
    // the endpoint's port.
    ScopedEnvironment standby("SOAPCLIENT_STANDBY_SERVER", "http://127.0.0.1");
    const std::string port = server.substr(server.find(':') + 1);
    std::string down = AddressClosedOn(static_cast<std::uint16_t>(std::stoi(port))) + ":" + port;
    HostBuffer record;
    ASSERT_EQ(library.InitParser()(down.c_str(), "R1001", "2", record.data()), 1);
    EXPECT_TRUE(Contains(record, "<root>")) << record.Text();
}

}  // namespace
}  // namespace emrclient::testing
