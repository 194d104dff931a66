// SPDX-License-Identifier: Apache-2.0
// The reply server as a program of its own, for clients that run outside a benchmark process
// (scripts/bench runs the zeep and node clients against it):
//
//   bench_reply_server REPLY_FILE|--small-record [LIFETIME_SECONDS]
//   bench_reply_server --records SIZE
//
// Answers every request with the bytes of REPLY_FILE, or with the small call's reply
// (SmallReplyWithClose in bench/small_record.h) for --small-record; prints "port N" once it
// listens, and stops on SIGTERM or SIGINT, when its parent ends, or after the lifetime (default 300
// s). With --records it is the record service of the record benchmarks instead, each method
// answered with its generated document (the day's chart and the base record of SIZE bytes), for
// RecordService's lifetime.
#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "record_documents.h"
#include "record_service.h"
#include "reply_server.h"
#include "small_record.h"

namespace {

emrclient::bench::ReplyLoop* running = nullptr;

void StopRunning(int) {
    if (running != nullptr) {
        running->Stop();
    }
}

volatile std::sig_atomic_t recordsStopped = 0;

void StopRecords(int) {
    recordsStopped = 1;
}

bool ReadFile(const char* path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return file.good() || file.eof();
}

// The record service until a signal, the parent's end or its own lifetime stops it.
int ServeRecords(const char* program, const char* sizeText) {
    using namespace emrclient::bench;
    const std::size_t size = std::strtoull(sizeText, nullptr, 10);
    try {
        const RecordService service({
            {"GetEntireRecord", RecordReply("GetEntireRecord", EntireRecordDocument().text)},
            {"GetDayRecord", RecordReply("GetDayRecord", TemperatureChartDocument(size).text)},
            {"GetXml", RecordReply("GetXml", BaseRecordDocument(size).text)},
        });
        signal(SIGTERM, StopRecords);
        signal(SIGINT, StopRecords);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::printf("port %u\n", static_cast<unsigned>(service.server().port()));
        std::fflush(stdout);
        const auto end = std::chrono::steady_clock::now() + RecordService::kLifetime;
        while (!recordsStopped && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--records") {
        return ServeRecords(argv[0], argv[2]);
    }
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
