// InitParser for the small record through the loaded library, a fixed number of times against
// a given server, printing the calls per second: our side of the comparison with the SOAP
// clients scripts/bench runs as scripts against the same bench_reply_server.
//
//   initparser_calls HOST:PORT CALLS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "support/host_library.h"

namespace {
constexpr int kWarmUpCalls = 200;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s HOST:PORT CALLS\n", argv[0]);
        return 2;
    }
    const long calls = std::strtol(argv[2], nullptr, 10);
    try {
        const emrclient::testing::HostLibrary library;
        auto initParser = library.InitParser();
        std::vector<char> buffer(1 << 20, '\0');
        if (initParser(argv[1], "ZY2024001", "2", buffer.data()) != 1) {
            std::fprintf(stderr, "%s: InitParser failed against %s\n", argv[0], argv[1]);
            return 1;
        }
        // Untimed calls first, as the scripted clients get.
        for (int call = 0; call < kWarmUpCalls; ++call) {
            initParser(argv[1], "ZY2024001", "2", buffer.data());
        }
        const auto start = std::chrono::steady_clock::now();
        for (long call = 0; call < calls; ++call) {
            if (initParser(argv[1], "ZY2024001", "2", buffer.data()) != 1) {
                std::fprintf(stderr, "%s: call %ld failed\n", argv[0], call);
                return 1;
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("calls/s: %.0f\n", static_cast<double>(calls) / took.count());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
