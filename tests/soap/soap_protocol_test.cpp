// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "scoped_thread_locale.h"
#include "soap/soap_protocol.h"

namespace emrclient {
namespace {

using testing::kUtf8Locale;
using testing::ScopedThreadLocale;

// The base class alone, with its protected settings in view.
class ProtocolProbe final : public SoapProtocol {
  public:
    // The bodies stay empty because the tests here drive only the setters and getters; none of
    // them builds or parses a message through the probe.
    void BuildRequest(const WideString&, const ParamMap&, RequestBuffers&) override {}
    void ParseResponse(std::string_view, const WideString&, ResultList&) override {}

    // Gives a reference to the live setting, so a test that compares old and new values has to
    // copy the text before the next SetServer.
    const std::string& requestLine() const { return requestLine_; }
    const std::string& serviceNamespace() const { return serviceNamespace_; }
};

constexpr char16_t kBasePath[] = u"/wsORDO/wsORDO.dll?Handler=BaseEMRService";

// Guards expectations written as code page 936 bytes, such as B2 A1 C0 FA for 病历; under another
// system code page those bytes would not match.
bool SystemCodePageIs936() {
    return platform::SystemAnsiCodePage().converterName == "windows-936";
}

TEST(SoapProtocolTest, NewObjectHoldsInitialSettings) {
    ProtocolProbe protocol;
    EXPECT_EQ("localhost", protocol.GetHost());
    EXPECT_EQ(80, protocol.GetPort());
    EXPECT_EQ(u"", protocol.GetPath());
    // No request line exists until SetServer is called, even though host and port already have
    // defaults.
    EXPECT_EQ("", protocol.requestLine());
    EXPECT_EQ(EMRCLIENT_SERVICE_NAMESPACE, protocol.serviceNamespace());
}

TEST(SoapProtocolTest, SetServerBuildsRequestLineFromPath) {
    ProtocolProbe protocol;
    protocol.SetServer(u"10.1.2.3", kBasePath, 8080);
    EXPECT_EQ("10.1.2.3", protocol.GetHost());
    EXPECT_EQ(kBasePath, protocol.GetPath());
    EXPECT_EQ(8080, protocol.GetPort());
    EXPECT_EQ("POST /wsORDO/wsORDO.dll?Handler=BaseEMRService HTTP/1.1\r\n",
              protocol.requestLine());
}

TEST(SoapProtocolTest, SecondSetServerWithSamePathChangesOnlyHost) {
    ProtocolProbe protocol;
    protocol.SetServer(u"10.1.2.3", kBasePath, 8080);
    // A copy, not a reference: a reference would follow the second SetServer and the comparison
    // below would compare the line with itself.
    const std::string firstLine = protocol.requestLine();
    protocol.SetServer(u"standby.local", kBasePath, 8080);
    EXPECT_EQ("standby.local", protocol.GetHost());
    EXPECT_EQ(firstLine, protocol.requestLine());
    EXPECT_EQ(kBasePath, protocol.GetPath());
    EXPECT_EQ(8080, protocol.GetPort());
}

TEST(SoapProtocolTest, SetServerKeepsAnyPortAsGiven) {
    ProtocolProbe protocol;
    // Values outside the TCP range show that the port is neither checked nor narrowed: -1 kept in
    // 16 bits would read back as 65535.
    for (std::int32_t port : {0, 80, 65535, -1, INT32_MIN, INT32_MAX}) {
        protocol.SetServer(u"h", u"/p", port);
        EXPECT_EQ(port, protocol.GetPort());
    }
}

TEST(SoapProtocolTest, SetServerNarrowsHostAndPathToThreadCodePage) {
    if (!SystemCodePageIs936()) {
        GTEST_SKIP() << "needs the default system code page 936";
    }
    ProtocolProbe protocol;
    protocol.SetServer(u"病历", u"/病历?a=1", 80);
    // Two UTF-16 units become four bytes, two for each character.
    EXPECT_EQ("\xB2\xA1\xC0\xFA", protocol.GetHost());
    EXPECT_EQ("POST /\xB2\xA1\xC0\xFA?a=1 HTTP/1.1\r\n", protocol.requestLine());
    EXPECT_EQ(u"/病历?a=1", protocol.GetPath());
}

TEST(SoapProtocolTest, SetServerFollowsTheThreadsLocale) {
    ScopedThreadLocale utf8(kUtf8Locale);
    // If the locale could not be made, the thread would stay in its former one and the UTF-8 bytes
    // expected below would prove nothing.
    ASSERT_TRUE(utf8.active());
    ProtocolProbe protocol;
    protocol.SetServer(u"病", u"/病", 80);
    EXPECT_EQ("\xE7\x97\x85", protocol.GetHost());
    EXPECT_EQ("POST /\xE7\x97\x85 HTTP/1.1\r\n", protocol.requestLine());
}

// Two CJK characters need seven bytes in UTF-8 against a budget of six: no 8-bit form, so
// the empty text stands in, while the UTF-16 path is kept unchanged.
TEST(SoapProtocolTest, TextWithoutNarrowFormBecomesEmpty) {
    ScopedThreadLocale utf8(kUtf8Locale);
    ASSERT_TRUE(utf8.active());
    ProtocolProbe protocol;
    protocol.SetServer(u"病历", u"病历", 81);
    EXPECT_EQ("", protocol.GetHost());
    // The two adjacent spaces are those before and after the path, with the empty text between
    // them.
    EXPECT_EQ("POST  HTTP/1.1\r\n", protocol.requestLine());
    EXPECT_EQ(u"病历", protocol.GetPath());
    EXPECT_EQ(81, protocol.GetPort());

    protocol.SetNamespace(u"病历");
    EXPECT_EQ("", protocol.serviceNamespace());
}

TEST(SoapProtocolTest, SetNamespaceNarrowsToThreadCodePage) {
    ProtocolProbe protocol;
    protocol.SetNamespace(u"http://tempuri.org/");
    EXPECT_EQ("http://tempuri.org/", protocol.serviceNamespace());
    // Empty input replaces the earlier namespace instead of leaving it in place.
    protocol.SetNamespace(u"");
    EXPECT_EQ("", protocol.serviceNamespace());
    if (SystemCodePageIs936()) {
        protocol.SetNamespace(u"urn:病历");
        EXPECT_EQ("urn:\xB2\xA1\xC0\xFA", protocol.serviceNamespace());
    }
}

TEST(SoapProtocolTest, NarrowingStopsAtFirstNul) {
    ProtocolProbe protocol;
    // The explicit lengths carry the NUL into the string: 9 units are "host", the NUL and "tail";
    // without them the literal would end at "host".
    protocol.SetServer(WideString(u"host\0tail", 9), WideString(u"/p\0q", 4), 80);
    EXPECT_EQ("host", protocol.GetHost());
    EXPECT_EQ("POST /p HTTP/1.1\r\n", protocol.requestLine());
    // The stored path keeps its four units, NUL included, although the request line ends at "/p".
    EXPECT_EQ(WideString(u"/p\0q", 4), protocol.GetPath());
}

}  // namespace
}  // namespace emrclient
