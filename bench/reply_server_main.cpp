// SPDX-License-Identifier: Apache-2.0
// The reply server as a program of its own, for clients that run outside a benchmark process
// (scripts/bench runs the zeep and node clients against it):
//
//   bench_reply_server REPLY_FILE|--small-record [LIFETIME_SECONDS]
//
// Answers every request with the bytes of REPLY_FILE, or with the small call's reply
// (SmallReplyWithClose in bench/small_record.h) for --small-record; prints "port N" once it
// listens, and stops on SIGTERM or SIGINT, when its parent ends, or after the lifetime (default 300
// s).
#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "reply_server.h"
#include "small_record.h"

namespace {

emrclient::bench::ReplyLoop* running = nullptr;

void StopRunning(int) {
    if (running != nullptr) {
        running->Stop();
    }
}

bool ReadFile(const char* path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return file.good() || file.eof();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s REPLY_FILE|--small-record [LIFETIME_SECONDS]\n", argv[0]);
        return 2;
    }
    std::string reply;
    if (std::string(argv[1]) == "--small-record") {
        reply = emrclient::bench::SmallReplyWithClose();
    } else if (!ReadFile(argv[1], reply) || reply.empty()) {
        std::fprintf(stderr, "%s: cannot read a reply from %s\n", argv[0], argv[1]);
        return 2;
    }
    emrclient::bench::ReplyServerOptions options;
    if (argc == 3) {
        options.lifetime = std::chrono::seconds(std::strtol(argv[2], nullptr, 10));
    }
    try {
        emrclient::bench::ReplyLoop loop(std::move(reply), options);
        running = &loop;
        struct sigaction action {};
        action.sa_handler = StopRunning;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        // The parent's end stops the server as a SIGTERM would.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::printf("port %u\n", static_cast<unsigned>(loop.port()));
        std::fflush(stdout);
        loop.Run();
        running = nullptr;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
