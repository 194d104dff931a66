// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soap/comm_exception.h"
#include "soap/endpoint_url.h"
#include "soap/web_service_client.h"

namespace emrclient {
namespace {

// Holds a second "/" and a query, so a row passes only if the path runs from the first "/" after
// the host to the end of the URL.
const std::u16string kPath = u"/wsORDO/wsORDO.dll?Handler=BaseEMRService";

struct UrlCase {
    std::u16string url;
    std::u16string host;
    std::int32_t port;
    std::u16string path;
    // Rows that give four values leave this false, so they also check that TLS stays off.
    bool tls = false;
};

TEST(EndpointUrl, SplitsHostPortAndPath) {
    // A colon with no text after it gives the scheme's default port, but text without a leading
    // number gives 0. Otherwise the number is read as far as its digits go, after an optional
    // blank or sign: "8080x" gives 8080, and 99999999999 is held at the 32-bit maximum,
    // 2147483647.
    const std::vector<UrlCase> cases = {
        {u"http://emr-server" + kPath, u"emr-server", 80, kPath},
        {u"http://10.1.2.3:8080" + kPath, u"10.1.2.3", 8080, kPath},
        {u"http://host:" + kPath, u"host", 80, kPath},
        {u"http://host:abc" + kPath, u"host", 0, kPath},
        {u"http://host:81:82" + kPath, u"host", 81, kPath},
        {u"http://host:8080x" + kPath, u"host", 8080, kPath},
        {u"http://host: 8081" + kPath, u"host", 8081, kPath},
        {u"http://host:+8082" + kPath, u"host", 8082, kPath},
        {u"http://host:-1" + kPath, u"host", -1, kPath},
        {u"http://host:99999999999" + kPath, u"host", 2147483647, kPath},
        {u"http://host/", u"host", 80, u"/"},
        {u"http://主机:90/路径?a=b/c", u"主机", 90, u"/路径?a=b/c"},
        // the host simply begins two characters behind the first "/"
        {u"x/yhost/p", u"host", 80, u"/p"},
        {u"http:///p", u"", 80, u"/p"},
        // "https://" puts the server under TLS, on 443 unless a port is given
        {u"https://emr-server" + kPath, u"emr-server", 443, kPath, true},
        {u"HTTPS://10.1.2.3:8443" + kPath, u"10.1.2.3", 8443, kPath, true},
        {u"https://host:" + kPath, u"host", 443, kPath, true},
        {u"httpsx://host" + kPath, u"host", 80, kPath, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const UrlCase& c = cases[i];
        EndpointParts parts = ParseEndpointUrl(c.url);
        // The index counts rows from 0; a failed check does not stop the remaining fields and
        // rows.
        EXPECT_EQ(parts.host, c.host) << "case " << i;
        EXPECT_EQ(parts.port, c.port) << "case " << i;
        EXPECT_EQ(parts.path, c.path) << "case " << i;
        EXPECT_EQ(parts.tls, c.tls) << "case " << i;
    }
}

// Only constructs the client and makes no call, so a message returned here comes from the
// constructor.
std::u16string ConstructionMessage(const std::u16string& url) {
    try {
        WebServiceClient client(url, u"urn:wsORDO");
    } catch (const CCommException& e) {
        return e.message();
    }
    // Matches neither expected message, so a URL the constructor accepts fails the test.
    return u"(no exception)";
}

TEST(EndpointUrl, UnusableUrlsFailInTheConstructor) {
    EXPECT_EQ(ConstructionMessage(u""), u"未指定webservice地址");
    // None has a "/" at or after the place where the host would begin; in "http:/" that place is
    // already past the end.
    const std::vector<std::u16string> withoutPath = {u"http://emr-server", u"http://host:80",
                                                     u"emr-server", u"http:/", u"http://"};
    for (const std::u16string& url : withoutPath) {
        EXPECT_EQ(ConstructionMessage(url), u"webservice 地址配置不正确");
    }
}

}  // namespace
}  // namespace emrclient
