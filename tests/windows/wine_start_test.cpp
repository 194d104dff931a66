// SPDX-License-Identifier: Apache-2.0
// The DLL's start under Wine: loading it starts nothing, the first call of any export starts
// the library once however many calls arrive together, and FreeLibrary stops it. The host's
// free thread-local-storage slots show it: the start takes ACE's keys, and the stop gives back
// every slot the DLL took. Winsock, which ACE's start is the only one to start in the host, is
// started by the first call and left started at the unload: WSACleanup may not run in DllMain,
// so its count stays with the process (which holds ws2_32 pinned).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "exports/record_test_support.h"
#include "windows/wine_host.h"

namespace emrclient::testing {
namespace {

// One call of an export against a server that answers every request with kDocument, and
// whether it gave what it should.
constexpr const char* kDocument = "<root><intime>d</intime><v>7</v></root>";
struct ExportCall {
    const char* name;
    bool (*call)(const HostLibrary& library, const std::string& address);
};

const ExportCall kCalls[] = {
    {"InitParser",
     [](const HostLibrary& library, const std::string& address) {
         HostBuffer buffer;
         return library.InitParser()(address.c_str(), "R1", "2", buffer.data()) == 1 &&
                buffer.Holds(kDocument);
     }},
    {"InitParser2",
     [](const HostLibrary& library, const std::string& address) {
         HostBuffer buffer;
         return library.InitParser2()(address.c_str(), "P1", "R1", "0", buffer.data()) == 1 &&
                buffer.Text().find("<sub_root xid=\"root\">") != std::string::npos;
     }},
    {"_InitParser3@20",
     [](const HostLibrary& library, const std::string& address) {
         HostBuffer buffer;
         return library.InitParser3()(address.c_str(), "", "R1", "1", buffer.data()) == 1 &&
                buffer.Holds(kDocument);
     }},
    {"GetXidData",
     [](const HostLibrary& library, const std::string&) {
         HostBuffer buffer;
         return library.GetXidData()("<t xid=\"5\">12</t>", "5", buffer.data()) == 1 &&
                buffer.Holds("12");
     }},
    {"GetXidData2",
     [](const HostLibrary& library, const std::string&) {
         HostBuffer buffer;
         return library.GetXidData2()("<t xid=\"5\">a b</t>", "5", buffer.data()) == 1 &&
                buffer.Holds("a b");
     }},
};
constexpr int kExports = sizeof kCalls / sizeof kCalls[0];

class WineStartTest : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }

    ScriptedServer server_{Answer(Reply(kDocument))};
    const std::string address_ = ServerText(server_);
};

TEST_F(WineStartTest, EachExportStartsTheLibraryOnItsFirstCall) {
    bool firstOfTheProcess = true;
    for (const ExportCall& first : kCalls) {
        const int beforeLoad = HostFreeTlsSlots();
        {
            HostLibrary library;
            const int loaded = HostFreeTlsSlots();
            if (firstOfTheProcess) {
                EXPECT_FALSE(HostWinsockStarted()) << "started by the load, before " << first.name;
            }
            EXPECT_TRUE(first.call(library, address_)) << first.name;
            EXPECT_LT(HostFreeTlsSlots(), loaded) << "not started by " << first.name;
            EXPECT_TRUE(HostWinsockStarted()) << "not started by " << first.name;
        }
        EXPECT_EQ(HostFreeTlsSlots(), beforeLoad)
            << "not stopped by FreeLibrary after " << first.name;
        EXPECT_TRUE(HostWinsockStarted()) << "Winsock stopped inside DllMain after " << first.name;
        firstOfTheProcess = false;
    }
}

// The host holds the calls at a gate until all eight are on their threads, so they enter the
// DLL together, and the library starts while they wait for it.
TEST_F(WineStartTest, FirstCallsOfAllFiveExportsRaceOnEightThreads) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 3; ++round) {
        HostLibrary library;
        HostGateNextCalls(kThreads);
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                if (!kCalls[(i + round) % kExports].call(library, address_)) {
                    ++failures;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(failures.load(), 0) << "round " << round;
        EXPECT_TRUE(HostWinsockStarted()) << "round " << round;
    }
}

TEST_F(WineStartTest, LoadCallNothingUnloadLeavesNothingStartedAndTheNextLoadWorks) {
    const int beforeLoad = HostFreeTlsSlots();
    {
        HostLibrary library;
        EXPECT_FALSE(HostWinsockStarted());
    }
    EXPECT_FALSE(HostWinsockStarted());
    EXPECT_EQ(HostFreeTlsSlots(), beforeLoad);
    HostLibrary library;
    EXPECT_TRUE(kCalls[1].call(library, address_));
}

}  // namespace
}  // namespace emrclient::testing
