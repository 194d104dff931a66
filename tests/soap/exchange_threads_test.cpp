// SPDX-License-Identifier: Apache-2.0
// Calls on several threads at once, each through its own client: nothing a call keeps is shared
// but the standby list, which is filled under a lock. Run under ThreadSanitizer (label threads).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "soap/exchange_test_support.h"
#include "soap/standby_list_guard.h"
#include "soap/web_service_client.h"
#include "support/closed_endpoint.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace emrclient {
namespace {

using namespace testing;

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 12;
const std::string kPath = "/wsORDO/wsORDO.dll?Handler=BaseEMRService";

// Answers with the request's bstrKey value, so every caller can check it got its own reply.
std::string Echo(const std::string& request) {
    std::size_t start = request.find("<bstrKey>");
    std::size_t end = request.find("</bstrKey>");
    std::string key = start == std::string::npos || end == std::string::npos
                          ? "?"
                          : request.substr(start + 9, end - start - 9);
    return HttpResponse(SoapResponse("Echo", "reply to " + key));
}

TEST(ExchangeThreads, EightThreadsCallAtOnceEachThroughItsOwnClient) {
    EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST();
    // Half the threads reach the server directly, half through the standby list.
    ScriptedServer server(AnswerWith(Echo), {"127.0.0.3"});
    ScopedEnvironment standby("SOAPCLIENT_STANDBY_SERVER", "127.0.0.3");
    const std::string direct = "http://127.0.0.3:" + std::to_string(server.port()) + kPath;
    const std::string viaStandby =
        "http://" + AddressClosedOn(server.port()) + ":" + std::to_string(server.port()) + kPath;

    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) {
                std::this_thread::yield();
            }
            for (int call = 0; call < kCallsPerThread; ++call) {
                std::string key = std::to_string(t) + "-" + std::to_string(call);
                try {
                    // A fresh client per call keeps the fall-back (and the list) in play.
                    WebServiceClient client(Wide(t % 2 == 0 ? direct : viaStandby), u"urn:wsORDO");
                    WideString value = client.Call(u"Echo", {{u"bstrKey", Wide(key)}});
                    if (value != Wide("reply to " + key)) {
                        ++failures;
                    }
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(server.ConnectionCount(), static_cast<std::size_t>(kThreads * kCallsPerThread));
}

}  // namespace
}  // namespace emrclient
