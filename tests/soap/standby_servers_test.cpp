// SPDX-License-Identifier: Apache-2.0
#include "soap/standby_servers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "soap/standby_list_guard.h"
#include "support/scoped_environment.h"

namespace emrclient {
namespace {

using testing::ScopedEnvironment;

struct ParseCase {
    std::u16string value;
    std::vector<std::u16string> servers;
};

std::vector<std::u16string> Hosts(const StandbyServerList& list) {
    std::vector<std::u16string> hosts;
    for (const StandbyServer& server : list) {
        hosts.push_back(server.host);
    }
    return hosts;
}

using settings::StandbyScheme;

TEST(StandbyServers, ParsingSplitsSkipsEmptyEntriesAndDropsSchemes) {
    const std::vector<ParseCase> cases = {
        {u"a", {u"a"}},
        {u"a;b", {u"a", u"b"}},
        {u";;a;;b;", {u"a", u"b"}},
        {u";", {}},
        {u"", {}},
        {u"http://a;https://b", {u"a", u"b"}},
        // only up to the first "://"
        {u"x://y://z", {u"y://z"}},
        // a scheme alone leaves an empty host name, which still counts as an entry
        {u"http://", {u""}},
        // nothing is trimmed, duplicates stay, a port stays part of the name
        {u" a ; a;a", {u" a ", u" a", u"a"}},
        {u"host:8080", {u"host:8080"}},
        {u"主机;备用", {u"主机", u"备用"}},
        {std::u16string(u"a\0b;c", 5), {u"a"}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(Hosts(ParseStandbyServers(c.value)), c.servers);
    }
}

TEST(StandbyServers, ParsingNotesTheSchemeOfEachEntry) {
    const StandbyServerList expected = {
        {u"a", StandbyScheme::None},  {u"b", StandbyScheme::Http}, {u"c", StandbyScheme::Https},
        {u"d", StandbyScheme::Https}, {u"e", StandbyScheme::None}, {u"f://g", StandbyScheme::Https},
        {u"h", StandbyScheme::None},
    };
    EXPECT_EQ(ParseStandbyServers(u"a;http://b;https://c;HTTPS://d;ftp://e;https://f://g;"
                                  u"xhttps://h"),
              expected);
}

std::vector<std::u16string> Read() {
    StandbyServerList list{{u"stale entry", StandbyScheme::None}};
    GetStandbyServers(list);
    return Hosts(list);
}

TEST(StandbyServers, FirstReadingWithAnEntryIsKeptForTheProcess) {
    EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST();
    ScopedEnvironment standby("SOAPCLIENT_STANDBY_SERVER", "one;http://two");
    EXPECT_EQ(Read(), (std::vector<std::u16string>{u"one", u"two"}));
    setenv("SOAPCLIENT_STANDBY_SERVER", "three", 1);
    EXPECT_EQ(Read(), (std::vector<std::u16string>{u"one", u"two"}));
    unsetenv("SOAPCLIENT_STANDBY_SERVER");
    EXPECT_EQ(Read(), (std::vector<std::u16string>{u"one", u"two"}));
}

TEST(StandbyServers, ReadingWithoutEntriesIsRepeated) {
    EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST();
    EXPECT_EQ(Read(), std::vector<std::u16string>{});
    ScopedEnvironment standby("SOAPCLIENT_STANDBY_SERVER", "");
    EXPECT_EQ(Read(), std::vector<std::u16string>{});
    setenv("SOAPCLIENT_STANDBY_SERVER", ";;;", 1);
    EXPECT_EQ(Read(), std::vector<std::u16string>{});
    setenv("SOAPCLIENT_STANDBY_SERVER", "late", 1);
    EXPECT_EQ(Read(), std::vector<std::u16string>{u"late"});
}

TEST(StandbyServers, ValueOf1024UnitsOrMoreYieldsNothing) {
    EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST();
    std::string tooLong = "a;" + std::string(1022, ';');
    ASSERT_EQ(tooLong.size(), 1024u);
    ScopedEnvironment standby("SOAPCLIENT_STANDBY_SERVER", tooLong);
    EXPECT_EQ(Read(), std::vector<std::u16string>{});
    std::string longest = "a;" + std::string(1021, ';');
    setenv("SOAPCLIENT_STANDBY_SERVER", longest.c_str(), 1);
    EXPECT_EQ(Read(), std::vector<std::u16string>{u"a"});
}

// The value is decoded with the system ANSI code page (936 by default) and its limit counts
// UTF-16 units: 1023 two-byte characters fit, 1024 do not.
TEST(StandbyServers, ValueIsDecodedAndItsLimitCountsUtf16Units) {
    EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST();
    if (const char* codePage = std::getenv("SOAPCLIENT_ANSI_CODEPAGE");
        codePage != nullptr && std::string(codePage) != "936") {
        GTEST_SKIP() << "needs the default system code page 936";
    }
    const std::string host = "\xD6\xF7\xBB\xFA";  // "主机" in code page 936, two units
    auto spaces = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += "\xA1\xA1";  // an ideographic space, one unit
        }
        return text;
    };
    std::string units1024 = host + spaces(1022);
    ScopedEnvironment standby("SOAPCLIENT_STANDBY_SERVER", units1024);
    EXPECT_EQ(Read(), std::vector<std::u16string>{});
    std::string units1023 = host + ";" + spaces(1020);
    setenv("SOAPCLIENT_STANDBY_SERVER", units1023.c_str(), 1);
    EXPECT_EQ(Read(), (std::vector<std::u16string>{u"主机", std::u16string(1020, u'\u3000')}));
}

}  // namespace
}  // namespace emrclient
