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
    StandbyServerList servers;
};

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
        EXPECT_EQ(ParseStandbyServers(c.value), c.servers);
    }
}

StandbyServerList Read() {
    StandbyServerList list{u"stale entry"};
    GetStandbyServers(list);
    return list;
}

TEST(StandbyServers, FirstReadingWithAnEntryIsKeptForTheProcess) {
    EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST();
    ScopedEnvironment standby("SOAPCLIENT_STANDBY_SERVER", "one;http://two");
    EXPECT_EQ(Read(), (StandbyServerList{u"one", u"two"}));
    setenv("SOAPCLIENT_STANDBY_SERVER", "three", 1);
    EXPECT_EQ(Read(), (StandbyServerList{u"one", u"two"}));
    unsetenv("SOAPCLIENT_STANDBY_SERVER");
    EXPECT_EQ(Read(), (StandbyServerList{u"one", u"two"}));
}

TEST(StandbyServers, ReadingWithoutEntriesIsRepeated) {
    EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST();
    EXPECT_EQ(Read(), StandbyServerList{});
    ScopedEnvironment standby("SOAPCLIENT_STANDBY_SERVER", "");
    EXPECT_EQ(Read(), StandbyServerList{});
    setenv("SOAPCLIENT_STANDBY_SERVER", ";;;", 1);
    EXPECT_EQ(Read(), StandbyServerList{});
    setenv("SOAPCLIENT_STANDBY_SERVER", "late", 1);
    EXPECT_EQ(Read(), StandbyServerList{u"late"});
}

TEST(StandbyServers, ValueOf1024UnitsOrMoreYieldsNothing) {
    EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST();
    std::string tooLong = "a;" + std::string(1022, ';');
    ASSERT_EQ(tooLong.size(), 1024u);
    ScopedEnvironment standby("SOAPCLIENT_STANDBY_SERVER", tooLong);
    EXPECT_EQ(Read(), StandbyServerList{});
    std::string longest = "a;" + std::string(1021, ';');
    setenv("SOAPCLIENT_STANDBY_SERVER", longest.c_str(), 1);
    EXPECT_EQ(Read(), StandbyServerList{u"a"});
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
    EXPECT_EQ(Read(), StandbyServerList{});
    std::string units1023 = host + ";" + spaces(1020);
    setenv("SOAPCLIENT_STANDBY_SERVER", units1023.c_str(), 1);
    EXPECT_EQ(Read(), (StandbyServerList{u"主机", std::u16string(1020, u'\u3000')}));
}

}  // namespace
}  // namespace emrclient
