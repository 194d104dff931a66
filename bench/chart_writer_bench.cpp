// SPDX-License-Identifier: Apache-2.0
// The temperature chart's writing alone, on an 8 MiB day document held as the library's UTF-16:
// the plain scanner (exports/plain_chart_writer.h) and the one pass
// (exports/marked_chart_writer.h) against the tree's way they keep as their fallback,
// both into the system ANSI code page, beside one conversion of the document to that code page,
// the least any writing of the chart costs.
#include <benchmark/benchmark.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <string>

#include "exports/marked_chart_tree.h"
#include "exports/marked_chart_writer.h"
#include "exports/plain_chart_writer.h"
#include "platform/code_page.h"
#include "ratio_report.h"
#include "record_documents.h"
#include "text/conversions.h"
#include "text/utf16_sink.h"

namespace {

using emrclient::WideString;

constexpr std::size_t kDayBytes = 8 << 20;
constexpr char kPlain[] = "ChartWriter/plain_scanner/8MiB";
constexpr char kOnePass[] = "ChartWriter/one_pass/8MiB";
constexpr char kTree[] = "ChartWriter/tree/8MiB";
constexpr char kConversion[] = "ChartWriter/conversion_only/8MiB";

const WideString& Day() {
    static const WideString day = [] {
        const std::string text = emrclient::bench::TemperatureChartDocument(kDayBytes).text;
        return emrclient::platform::DecodeAll(emrclient::platform::CodePage{"UTF-8"}, text.data(),
                                              text.size());
    }();
    return day;
}

// An output string with the room the chart reserves for itself.
std::string Room() {
    std::string text;
    text.reserve(Day().size() + Day().size() / 2 + 64);
    return text;
}

// Writes the chart into ANSI text with write, which says whether it wrote it, as often as the
// state asks; what for the error when it did not.
template <typename Write>
void WriteChart(benchmark::State& state, Write&& write, const char* what) {
    for (auto _ : state) {
        std::string ansi = Room();
        emrclient::AnsiSink sink(ansi);
        if (!write(sink)) {
            state.SkipWithError(what);
            return;
        }
        sink.Finish();
        benchmark::DoNotOptimize(ansi.data());
    }
}

void Plain(benchmark::State& state) {
    WriteChart(
        state,
        [](emrclient::AnsiSink& sink) { return emrclient::WritePlainMarkedChart(Day(), sink); },
        "the plain scanner did not take the chart");
}

void OnePass(benchmark::State& state) {
    WriteChart(
        state,
        [](emrclient::AnsiSink& sink) {
            return emrclient::WriteMarkedChartOnePass(Day(), sink) ==
                   emrclient::MarkedChartOutcome::Written;
        },
        "the one pass did not write the chart");
}

void Tree(benchmark::State& state) {
    WriteChart(
        state,
        [](emrclient::AnsiSink& sink) { return emrclient::WriteMarkedChartByTree(Day(), sink); },
        "the tree gave no chart");
}

void Conversion(benchmark::State& state) {
    for (auto _ : state) {
        std::string ansi = emrclient::WideToAnsi(Day());
        benchmark::DoNotOptimize(ansi.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    xercesc::XMLPlatformUtils::Initialize();
    benchmark::Initialize(&argc, argv);
    for (auto [name, function] : {std::pair{kPlain, Plain}, std::pair{kOnePass, OnePass},
                                  std::pair{kTree, Tree}, std::pair{kConversion, Conversion}}) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3)
            ->Repetitions(3);
    }
    emrclient::bench::BestTimeReporter times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    const double plain = times.Best(kPlain);
    emrclient::bench::PrintRatio("chart writing, plain scanner vs the one pass",
                                 plain / times.Best(kOnePass), 0);
    emrclient::bench::PrintRatio("chart writing, plain scanner vs one conversion of the document",
                                 plain / times.Best(kConversion), 0);
    const double onePass = times.Best(kOnePass);
    emrclient::bench::PrintRatio("chart writing, one pass vs the tree's way",
                                 onePass / times.Best(kTree), 0);
    emrclient::bench::PrintRatio("chart writing, one pass vs one conversion of the document",
                                 onePass / times.Best(kConversion), 0);
    xercesc::XMLPlatformUtils::Terminate();
    return 0;
}
