// SPDX-License-Identifier: Apache-2.0
// ReplaceAll removing every space from record text: its time must grow linearly with the text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "document_generator.h"
#include "ratio_report.h"
#include "text/replace_all.h"

namespace {

using emrclient::bench::CachedRecordDocument;

constexpr std::int64_t kSizes[] = {64 << 10, 1 << 20, 16 << 20};

void BM_RemoveSpaces(benchmark::State& state) {
    const std::string& text = CachedRecordDocument(static_cast<std::size_t>(state.range(0))).text;
    const std::string space = " ";
    const std::string empty;
    std::string subject;
    for (auto _ : state) {
        state.PauseTiming();
        subject = text;
        state.ResumeTiming();
        emrclient::ReplaceAll(subject, space, empty);
        benchmark::DoNotOptimize(subject.data());
    }
    if (subject.find(' ') != std::string::npos) {
        state.SkipWithError("a space was left");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["removed"] = static_cast<double>(text.size() - subject.size());
}

BENCHMARK(BM_RemoveSpaces)
    ->Name("ReplaceAllRemoveSpaces")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMicrosecond);

void Summarize(const emrclient::bench::BestTimeReporter& best) {
    auto time = [&](std::int64_t size) {
        return best.Best("ReplaceAllRemoveSpaces/" + std::to_string(size));
    };
    emrclient::bench::PrintRatio("ReplaceAll removing spaces, time 16 MiB / 1 MiB",
                                 time(kSizes[2]) / time(kSizes[1]), 20);
    emrclient::bench::PrintRatio("ReplaceAll removing spaces, time 1 MiB / 64 KiB",
                                 time(kSizes[1]) / time(kSizes[0]), 0);
}

}  // namespace

int main(int argc, char** argv) {
    return emrclient::bench::RunBenchmarks(argc, argv, Summarize);
}
