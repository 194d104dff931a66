// SPDX-License-Identifier: Apache-2.0
// InitParser for the small record through the loaded library, a fixed number of times against
// a given server, printing the calls per second: our side of the comparison with the SOAP
// clients scripts/bench runs as scripts against the same bench_reply_server. With --raw, a raw
// socket client replays the library's request instead (the request is taken from one library
// call to a reply server of this process): the floor no SOAP client can go below.
//
//   initparser_calls HOST:PORT CALLS [--raw]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "record_raw_client.h"
#include "reply_server.h"
#include "small_record.h"
#include "support/host_library.h"

namespace {

constexpr int kWarmUpCalls = 200;
constexpr const char* kResidenceNo = "ZY2024001";

using OneCall = std::function<bool()>;

// Calls per second of calls timed calls, after the untimed ones the scripted clients get too;
// a negative figure when a call failed.
double CallsPerSecond(const OneCall& call, long calls) {
    for (int i = 0; i < kWarmUpCalls; ++i) {
        call();
    }
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
        if (!call()) {
            return -1;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return static_cast<double>(calls) / took.count();
}

// The library's request for the small record, as a reply server of this process read it.
std::string LibraryRequest(const emrclient::testing::HostLibrary& library) {
    const emrclient::bench::ReplyServer capture(emrclient::bench::SmallReplyWithClose());
    std::vector<char> buffer(emrclient::bench::SmallResultBytes(), '\0');
    library.InitParser()(capture.ServerText().c_str(), kResidenceNo,
                         emrclient::bench::kSmallRecordType, buffer.data());
    return capture.FirstRequest();
}

}  // namespace

int main(int argc, char** argv) {
    const bool raw = argc == 4 && std::string(argv[3]) == "--raw";
    if (argc != 3 && !raw) {
        std::fprintf(stderr, "usage: %s HOST:PORT CALLS [--raw]\n", argv[0]);
        return 2;
    }
    const std::string server = argv[1];
    const long calls = std::strtol(argv[2], nullptr, 10);
    try {
        const emrclient::testing::HostLibrary library;
        std::vector<char> buffer(emrclient::bench::SmallResultBytes(), '\0');
        OneCall call = [&] {
            return library.InitParser()(server.c_str(), kResidenceNo,
                                        emrclient::bench::kSmallRecordType, buffer.data()) == 1;
        };
        if (raw) {
            const std::string request = LibraryRequest(library);
            const std::string address = server.substr(0, server.rfind(':'));
            const auto port =
                static_cast<std::uint16_t>(std::stoi(server.substr(server.rfind(':') + 1)));
            call = [=] { return !emrclient::bench::RawExchange(address, port, request).empty(); };
        }
        if (!call()) {
            std::fprintf(stderr, "%s: the first call to %s failed\n", argv[0], argv[1]);
            return 1;
        }
        const double perSecond = CallsPerSecond(call, calls);
        if (perSecond < 0) {
            std::fprintf(stderr, "%s: a call to %s failed\n", argv[0], argv[1]);
            return 1;
        }
        std::printf("calls/s: %.0f\n", perSecond);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
