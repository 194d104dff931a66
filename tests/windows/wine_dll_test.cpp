// SPDX-License-Identifier: Apache-2.0
// What only the DLL under Wine shows: the host's code page, loading and unloading in one
// process, and the standby servers read through the Windows environment.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "exports/record_test_support.h"
#include "windows/wine_host.h"

namespace emrclient::testing {
namespace {

class WineDllTest : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }
    void TearDown() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }
};

TEST_F(WineDllTest, HostRunsWithTheAnsiCodePage936) {
    HostLibrary library;
    EXPECT_EQ(HostAnsiCodePage(), 936u);
}

// Every call of an export fails when the stack pointer moved; this shows the check would see
// an export that leaves its arguments to the caller.
TEST_F(WineDllTest, StackCheckTellsTheConventionsApart) {
    StackCheckMoves moves = HostStackCheckMoves();
    EXPECT_EQ(moves.standardCall, 0);
    // Two arguments of four bytes left on the stack, which grows downwards.
    EXPECT_EQ(moves.cCall, -8);
}

// Loads the DLL, fetches a record (so the DLL makes sockets) and unloads it, twice. The host
// never uses sockets itself, so ws2_32 stays loaded only if the DLL keeps it loaded.
void LoadUseUnloadTwice() {
    for (int round = 0; round < 2; ++round) {
        HostLibrary library;
        HostBuffer xid;
        EXPECT_EQ(library.GetXidData2()("<t xid=\"5\">12</t>", "5", xid.data()), 1) << round;
        EXPECT_TRUE(xid.Holds("12")) << round;
        ScriptedServer server(Answer(Reply("<doc>\xE9\x94\x99</doc>")));
        HostBuffer fetched;
        EXPECT_EQ(
            library.InitParser2()(ServerText(server).c_str(), "P1", "R1", "2", fetched.data()), 1)
            << round;
        EXPECT_TRUE(fetched.Holds("<doc>\xB4\xED</doc>")) << round << ": " << fetched.Text();
    }
}

TEST_F(WineDllTest, LoadUseUnloadTwice) {
    LoadUseUnloadTwice();
}

// Wine's ws2_32 keeps state in the thread that made sockets; when it is unloaded and loaded
// again, sockets that thread makes cannot be switched to non-blocking mode. A host with one
// user-interface thread meets that on its second load unless ws2_32 stays loaded.
TEST_F(WineDllTest, LoadUseUnloadTwiceOnTheHostsMainThread) {
    HostCallsOnMainThread(true);
    LoadUseUnloadTwice();
    HostCallsOnMainThread(false);
}

TEST_F(WineDllTest, SecondLoadOfALoadedDllKeepsItUsable) {
    HostLibrary first;
    {
        HostLibrary second;
        HostBuffer buffer;
        EXPECT_EQ(second.GetXidData()("<t xid=\"5\">12</t>", "5", buffer.data()), 1);
    }
    HostBuffer buffer;
    EXPECT_EQ(first.GetXidData()("<t xid=\"5\">12</t>", "5", buffer.data()), 1);
    EXPECT_TRUE(buffer.Holds("12"));
}

// What Explorer's Details tab and inventory tools show: the project's version with the build's
// number as its fourth field (0 for a local build), the maker and the copyright.
TEST_F(WineDllTest, VersionResourceCarriesTheProjectVersionAndBuild) {
    const FileVersionInfo info = HostFileVersion(LibraryPath());
    const std::string version = EMRCLIENT_PROJECT_VERSION "." EMRCLIENT_BUILD_NUMBER;
    EXPECT_EQ(info.fixedFileVersion, version);
    EXPECT_EQ(info.fileVersion, version);
    EXPECT_EQ(info.productVersion, EMRCLIENT_PROJECT_VERSION);
    EXPECT_EQ(info.productName, "emrclient");
    EXPECT_EQ(info.originalFilename, "emrclient.dll");
    EXPECT_EQ(info.companyName, EMRCLIENT_COMPANY_NAME);
    EXPECT_EQ(info.legalCopyright, EMRCLIENT_LEGAL_COPYRIGHT);
    EXPECT_FALSE(info.fileDescription.empty());
}

// The endpoint is an address nobody listens on at the server's port; the standby entry is the
// server itself, on the endpoint's port. The variable is read into 1024 UTF-16 units with the
// terminator.
TEST_F(WineDllTest, StandbyServersComeFromTheEnvironmentWithinItsBuffer) {
    ScriptedServer server(Answer(Reply("<doc/>")));
    const std::string endpoint =
        AddressClosedOn(server.port()) + ":" + std::to_string(server.port());
    const std::string entry = "http://127.0.0.1";
    const std::string fits = std::string(1023 - entry.size(), ';') + entry;
    const std::string tooLong = ";" + fits;
    {
        setenv("SOAPCLIENT_STANDBY_SERVER", tooLong.c_str(), 1);
        HostLibrary library;
        HostBuffer buffer;
        EXPECT_EQ(library.InitParser3()(endpoint.c_str(), "", "R1", "3", buffer.data()), 0);
        EXPECT_TRUE(buffer.Holds(Gbk(u"链接WebService服务器错误."))) << buffer.Text();
    }
    {
        setenv("SOAPCLIENT_STANDBY_SERVER", fits.c_str(), 1);
        HostLibrary library;
        HostBuffer buffer;
        EXPECT_EQ(library.InitParser3()(endpoint.c_str(), "", "R1", "3", buffer.data()), 1);
        EXPECT_TRUE(buffer.Holds("<doc/>")) << buffer.Text();
        ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
        EXPECT_NE(server.Requests().at(0).find("\r\nHost: 127.0.0.1"), std::string::npos);
    }
}

// A day document of about `bytes` bytes of readings, and what the chart makes of it: every
// element marked with its tag name, behind the writer's declaration.
struct LargeChart {
    std::string day;
    std::string written;
};

// Of one reading repeated, and the same reading marked.
LargeChart MakeLargeChart(std::size_t bytes, const std::string& reading,
                          const std::string& marked) {
    LargeChart chart;
    chart.day.reserve(bytes + reading.size());
    chart.written.reserve(bytes * 3 / 2);
    chart.day = "<root>";
    chart.written =
        "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?><root xid=\"root\">";
    while (chart.day.size() < bytes) {
        chart.day += reading;
        chart.written += marked;
    }
    chart.day += "</root>";
    chart.written += "</root>";
    return chart;
}

// Of short readings, each of three elements.
LargeChart MakeLargeChart(std::size_t bytes) {
    return MakeLargeChart(
        bytes, "<item><time>2026-12-01 08:00</time><temperature>36.5</temperature></item>",
        "<item xid=\"item\"><time xid=\"time\">2026-12-01 08:00</time>"
        "<temperature xid=\"temperature\">36.5</temperature></item>");
}

// InitParser2 type 6 in the Windows host for a chart whose day document is chart's, into a buffer
// with room for its text.
LargeCall FetchLargeChart(const LargeChart& chart) {
    ScriptedServer server({
        Answer(Reply("<root><intime>2026-12-01</intime></root>")),
        Answer(Reply(chart.day)),
    });
    HostLibrary library;
    const std::string endpoint = ServerText(server);
    return HostLargeCall(3, {endpoint.c_str(), "P1", "R1", "6"}, chart.written.size() + 4096);
}

void ExpectWholeChart(const LargeCall& call, const LargeChart& chart) {
    EXPECT_EQ(call.length, chart.written.size());
    EXPECT_EQ(call.head, chart.written.substr(0, 256));
    EXPECT_EQ(call.tail, chart.written.substr(chart.written.size() - 64));
}

// A 32-bit host has 2 GiB of address space, and a tree may take at most 768 MiB of it. A
// chart of 121 MiB arrives whole; or its parse passes the ceiling, which gives no document and
// so the empty text, as any day document that gives none does; or its marks pass it, which
// fails the call with the library's own text. The address space never runs out in the middle.
TEST_F(WineDllTest, ChartOf121MiBSucceedsOrFailsCleanly) {
    const std::size_t dayBytes = std::size_t{121} << 20;
    const LargeChart chart = MakeLargeChart(dayBytes);
    const LargeCall call = FetchLargeChart(chart);
    EXPECT_FALSE(call.writtenBeyond);
    if (call.result == 1 && call.length != 0) {
        ExpectWholeChart(call, chart);
    } else if (call.result != 1) {
        EXPECT_EQ(call.result, 0);
        EXPECT_EQ(call.head, Gbk(u"未知错误"));
    }
    const double mib = 1 << 20;
    std::printf(
        "121 MiB chart: rc %ld, %zu bytes written, peak commit %.0f MiB (%.1f x the day "
        "document), peak working set %.0f MiB\n",
        call.result, call.length, call.peakCommitBytes / mib,
        call.peakCommitBytes / static_cast<double>(chart.day.size()),
        call.peakWorkingSetBytes / mib);
}

// A day document of 200 MiB in a 32-bit host: one of long readings comes in a reply within the
// reply bound and the chart arrives whole, written straight into the host's buffer beside the
// reply and the day document's text; one of short readings, whose markup the reply escapes,
// takes a reply past the bound and ends with the bound's text. The address space never runs out.
TEST_F(WineDllTest, ChartOf200MiBArrivesWholeOrEndsAsTheReplyBoundSays) {
    const std::size_t dayBytes = std::size_t{200} << 20;
    const std::string note(2000, 'x');
    const LargeChart charts[] = {
        MakeLargeChart(dayBytes, "<item>" + note + "</item>",
                       "<item xid=\"item\">" + note + "</item>"),
        MakeLargeChart(dayBytes),
    };
    for (const LargeChart& chart : charts) {
        const LargeCall call = FetchLargeChart(chart);
        EXPECT_FALSE(call.writtenBeyond);
        const bool withinBound = &chart == &charts[0];
        if (withinBound) {
            EXPECT_EQ(call.result, 1) << call.head;
            ExpectWholeChart(call, chart);
        } else {
            EXPECT_EQ(call.result, 0);
            EXPECT_EQ(call.head, Gbk(u"解析SOAP XML错误."));
        }
        std::printf("200 MiB chart %s: rc %ld, %zu bytes written, peak commit %.0f MiB\n",
                    withinBound ? "of long readings" : "of short readings", call.result,
                    call.length, call.peakCommitBytes / double(1 << 20));
    }
}

}  // namespace
}  // namespace emrclient::testing
