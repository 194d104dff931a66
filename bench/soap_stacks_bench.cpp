// SPDX-License-Identifier: Apache-2.0
// One small call (InitParser, 2 KiB record) against the same call made by a client gSOAP
// generates from the sample service's WSDL, and by a raw socket client, all on one loopback
// reply server that costs little, one connection per call. The scripted SOAP stacks (zeep,
// node-soap) are compared by scripts/bench with initparser_calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ratio_report.h"
#include "record_raw_client.h"
#include "reply_server.h"
#include "small_call_loop.h"
#include "small_record.h"
#include "support/host_library.h"
#ifdef EMRCLIENT_HAVE_GSOAP
#include "gsoap_client.h"
#endif

namespace {

using emrclient::bench::kSmallRecordType;
using emrclient::bench::ReplyServer;
using emrclient::bench::SmallReply;

constexpr const char* kResidenceNo = "ZY2024001";
// The small call's calls/s against a gSOAP client's. A raw socket client that sends the same
// bytes is the most any client can reach; its own ratio is printed beside it.
constexpr double kGsoapGoal = 1.4;

const emrclient::testing::HostLibrary& Library() {
    static const emrclient::testing::HostLibrary library;
    return library;
}

// One server for the whole program, started before the first benchmark.
ReplyServer& Server() {
    static ReplyServer server(SmallReply());
    return server;
}

void InitParserSmall(benchmark::State& state) {
    emrclient::bench::TimeSmallCalls(state, Library().InitParser(), Server().ServerText());
}

// The library's own request bytes, as the server read them on the first call.
void RawSocketSmall(benchmark::State& state) {
    std::vector<char> buffer(emrclient::bench::SmallResultBytes(), '\0');
    Library().InitParser()(Server().ServerText().c_str(), kResidenceNo, kSmallRecordType,
                           buffer.data());
    const std::string request = Server().FirstRequest();
    if (request.empty() || emrclient::bench::RawExchange(Server().address(), Server().port(),
                                                         request) != SmallReply()) {
        state.SkipWithError("no request to replay, or the raw client did not receive the reply");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            emrclient::bench::RawExchange(Server().address(), Server().port(), request));
    }
}

#ifdef EMRCLIENT_HAVE_GSOAP
void GsoapSmall(benchmark::State& state) {
    emrclient::bench::GsoapRecordClient client("http://" + Server().ServerText() + "/");
    if (client.GetXml(kResidenceNo, kSmallRecordType) <= 0) {
        state.SkipWithError("the gSOAP client's call failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.GetXml(kResidenceNo, kSmallRecordType));
    }
}
#endif

void Register() {
    auto small = [](benchmark::internal::Benchmark* registered) {
        registered->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.2)->Repetitions(7);
    };
    small(benchmark::RegisterBenchmark("InitParser/small_record", InitParserSmall));
    small(benchmark::RegisterBenchmark("RawSocket/small_record", RawSocketSmall));
#ifdef EMRCLIENT_HAVE_GSOAP
    small(benchmark::RegisterBenchmark("gSOAP/small_record", GsoapSmall));
#endif
}

std::string CallsPerSecond(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f calls/s (%.1f us)", 1 / seconds, seconds * 1e6);
    return text;
}

// Medians of the repetitions, each pair measured in the same run.
void Summarize(const emrclient::bench::BestTimeReporter& times) {
    const double library = times.Median("InitParser/small_record");
    const double raw = times.Median("RawSocket/small_record");
    std::printf("calls/s: InitParser small record %s, raw socket %s\n",
                CallsPerSecond(library).c_str(), CallsPerSecond(raw).c_str());
    const std::string what = "InitParser calls/s / a gSOAP client's, small record";
#ifdef EMRCLIENT_HAVE_GSOAP
    const double gsoap = times.Median("gSOAP/small_record");
    emrclient::bench::PrintRatioAtLeast(what, gsoap / library, kGsoapGoal,
                                        CallsPerSecond(library) + " / " + CallsPerSecond(gsoap));
    emrclient::bench::PrintRatio("gSOAP client per call vs raw socket, small record", gsoap / raw,
                                 0);
    emrclient::bench::PrintRatio(
        "raw socket calls/s / a gSOAP client's, small record: the most any client reaches",
        gsoap / raw, 0, CallsPerSecond(raw) + " / " + CallsPerSecond(gsoap));
#else
    std::printf(
        "ratio: %s: skipped (goal: at least %g): the gSOAP tools were not found when the "
        "benchmarks were configured; scripts/setup-bench installs them\n",
        what.c_str(), kGsoapGoal);
#endif
    emrclient::bench::PrintRatio("InitParser/small_record vs raw socket per call", library / raw, 0,
                                 "context; record_exports_bench holds the goal");
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    return emrclient::bench::RunBenchmarks(argc, argv, Summarize);
}
