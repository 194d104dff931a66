// SPDX-License-Identifier: Apache-2.0
// emrclient check against the sample record service on its real SOAP stack: every record
// service gives its description, at the endpoint and through a standby server when the
// endpoint is down.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli_process.h"
#include "json_value.h"
#include "support/closed_endpoint.h"

namespace emrclient::testing {
namespace {

std::string ServicePort() {
    std::ifstream file(SAMPLE_SERVICE_PORT_FILE);
    std::string port;
    file >> port;
    return port;
}

// Each server's services, as --json gives them: every one 200 with the service's WSDL.
void ExpectEveryServiceServed(const cli::JsonValue& server) {
    ASSERT_EQ(server.Get("services").items.size(), 3u);
    for (const cli::JsonValue& service : server.Get("services").items) {
        EXPECT_EQ(service.Get("status").number, 200) << service.Get("target").text;
        EXPECT_TRUE(service.Get("served").boolean);
    }
    EXPECT_TRUE(server.Get("serves_every_service").boolean);
}

TEST(SampleServiceCheck, TheEndpointServesEveryRecordService) {
    const CliResult result = RunCli({"check", "--server", "127.0.0.1:" + ServicePort(), "--json"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::optional<cli::JsonValue> report = cli::ParseJson(result.out);
    ASSERT_TRUE(report) << result.out;
    EXPECT_EQ(report->Get("served_by").text, "endpoint");
    ExpectEveryServiceServed(report->Get("servers").items.at(0));
}

TEST(SampleServiceCheck, TheStandbyServesWhenTheEndpointIsDown) {
    const std::string port = ServicePort();
    const std::string down = AddressClosedOn(static_cast<std::uint16_t>(std::stoi(port)));
    const CliResult result = RunCli({"check", "--server", down + ":" + port, "--json"}, "",
                                    {{"SOAPCLIENT_STANDBY_SERVER", "http://127.0.0.1"}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::optional<cli::JsonValue> report = cli::ParseJson(result.out);
    ASSERT_TRUE(report) << result.out;
    EXPECT_EQ(report->Get("served_by").text, "standby 1");
    const std::vector<cli::JsonValue>& servers = report->Get("servers").items;
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].Get("connect_error").text, "refused");
    ExpectEveryServiceServed(servers[1]);
}

}  // namespace
}  // namespace emrclient::testing
