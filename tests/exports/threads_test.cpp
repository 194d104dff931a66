// SPDX-License-Identifier: Apache-2.0
// All five exports at once on several threads: every call keeps its own state, so each one
// gives what it gives alone.
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "exports/record_test_support.h"
#include "support/scoped_environment.h"

namespace emrclient::testing {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 6;

TEST(ExportThreads, AllFiveExportsAtOnce) {
    unsetenv("SOAPCLIENT_STANDBY_SERVER");
    HostLibrary library;
    // Every connection gets the same answer: a chart date for the first temperature call and
    // a document with a root for everything else.
    ScriptedServer server(Answer(Reply("<root><intime>d</intime><v>7</v></root>")));
    const std::string address = ServerText(server);
    std::atomic<int> failures{0};
    auto work = [&](int thread) {
        for (int round = 0; round < kRounds; ++round) {
            HostBuffer buffer;
            bool ok = true;
            switch ((thread + round) % 5) {
                case 0:
                    ok = library.InitParser()(address.c_str(), "R1", "2", buffer.data()) == 1 &&
                         buffer.Holds("<root><intime>d</intime><v>7</v></root>");
                    break;
                case 1:
                    ok = library.InitParser2()(address.c_str(), "P1", "R1", "0", buffer.data()) ==
                             1 &&
                         buffer.Text().find("<sub_root xid=\"root\">") != std::string::npos;
                    break;
                case 2:
                    ok =
                        library.InitParser3()(address.c_str(), "", "R1", "1", buffer.data()) == 1 &&
                        buffer.Holds("<root><intime>d</intime><v>7</v></root>");
                    break;
                case 3:
                    ok = library.GetXidData()("<t xid=\"5\">12</t>", "5", buffer.data()) == 1 &&
                         buffer.Holds("12");
                    break;
                default:
                    ok = library.GetXidData2()("<t xid=\"5\">a b</t>", "5", buffer.data()) == 1 &&
                         buffer.Holds("a b");
                    break;
            }
            if (!ok) {
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(work, i);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

TEST(ExportThreads, FailoverFromSeveralThreadsReadsTheListOnce) {
    // The first failovers of the process race to fill the standby list.
    ScriptedServer standby(Answer(Reply("<ok/>")));
    ScopedEnvironment standbyList("SOAPCLIENT_STANDBY_SERVER", "127.0.0.1");
    HostLibrary library;
    // The endpoint is down on the standby server's port, so every call falls over to it.
    const std::string down = AddressClosedOn(standby.port()) + ":" + std::to_string(standby.port());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            HostBuffer buffer;
            if (library.InitParser()(down.c_str(), "R1", "2", buffer.data()) != 1 ||
                !buffer.Holds("<ok/>")) {
                ++failures;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace emrclient::testing
