// SPDX-License-Identifier: Apache-2.0
// GetXidData against memcpy of the same text, and GetXidData2 against a bare parse of the
// same UTF-16 text over generated record documents; beside them GetXidData2 over a text made
// mostly of one run of character data, whose time must grow with its size and no faster.
//
// The GetXidData2 goal is judged as a host sees it: the export through the loaded library
// (whose load hook is the process's first Xerces-C initialisation, so the library's DOM heap
// sizes apply, and whose time includes the ANSI-to-UTF-16 conversion) against a bare parse in
// a process of its own with a default XMLPlatformUtils::Initialize(), each side in fresh
// processes by xid_parse_probe, alternating in rounds; beside it the export with the match
// near the start of the text, which may stop reading there. Two more goals judge it the same
// way: against one ICU conversion of the same code page 936 bytes to UTF-16, the least any
// search of the host's text costs; and with the match a hundredth into the text against the
// match last. The benchmarks in this process
// give the earlier figure: both sides in one process, both on this process's default
// initialisation (so not on the library's heap sizes) and sharing one heap.
#include <benchmark/benchmark.h>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bare_xml_call.h"
#include "child_process.h"
#include "document_generator.h"
#include "emrclient/emrclient.h"
#include "ratio_report.h"
#include "text/conversions.h"
#include "xid_position.h"

namespace {

using emrclient::bench::CachedRecordDocument;
using emrclient::bench::GeneratedDocument;
using namespace xercesc;

constexpr std::int64_t kSizes[] = {64 << 10, 1 << 20, 16 << 20};

const GeneratedDocument& DocumentFor(const benchmark::State& state) {
    return CachedRecordDocument(static_cast<std::size_t>(state.range(0)));
}

void SetBytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["doc_bytes"] = static_cast<double>(bytes);
}

// The floor for any operation that reads the whole text once and writes a copy.
void BM_Memcpy(benchmark::State& state) {
    const std::string& text = DocumentFor(state).text;
    std::vector<char> copy(text.size() + 1, '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.c_str(), text.size() + 1);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, text.size());
}

// The searched xid is the document's last, so the search scans nearly all of the text.
void BM_GetXidData(benchmark::State& state) {
    const GeneratedDocument& document = DocumentFor(state);
    std::vector<char> buffer(2 * document.text.size() + 1, '\0');
    if (GetXidData(document.text.c_str(), document.lastXid.c_str(), buffer.data()) != 1) {
        state.SkipWithError("GetXidData did not find the last xid");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GetXidData(document.text.c_str(), document.lastXid.c_str(), buffer.data()));
        benchmark::ClobberMemory();
    }
    SetBytes(state, document.text.size());
}

void BM_GetXidData2(benchmark::State& state) {
    const GeneratedDocument& document = DocumentFor(state);
    std::vector<char> buffer(2049, '\0');
    if (GetXidData2(document.text.c_str(), document.lastXid.c_str(), buffer.data()) != 1 ||
        buffer[0] == '\0') {
        state.SkipWithError("GetXidData2 did not find the last xid");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GetXidData2(document.text.c_str(), document.lastXid.c_str(), buffer.data()));
        benchmark::ClobberMemory();
    }
    SetBytes(state, document.text.size());
}

// What GetXidData2 cannot do without: one parse of the already decoded UTF-16 text by a
// parser with its default settings, made and released per parse.
void BM_BareParse(benchmark::State& state) {
    const GeneratedDocument& document = DocumentFor(state);
    const emrclient::WideString wide = emrclient::AnsiToWide(document.text.c_str());
    for (auto _ : state) {
        if (!emrclient::bench::BareParse(wide.data(), wide.size() * sizeof(char16_t),
                                         XMLUni::fgUTF16LEncodingString)) {
            state.SkipWithError("the bare parse gave no document");
        }
    }
    SetBytes(state, document.text.size());
}

// A record with one long run of text and no markup in it, as a base64 attachment is sent:
// the xid "k" before the run and "z" after it. With a DTD in front the lookup goes through the
// DOM tree instead of the plain scanner. Either way a host's text size must cost linear time.
constexpr std::int64_t kTextRunSizes[] = {1 << 20, 16 << 20};
constexpr char kTextRun[] = "GetXidData2TextRun";
constexpr char kTextRunAfterDtd[] = "GetXidData2TextRunAfterDTD";

const std::string& TextRunDocument(bool withDtd, std::size_t runBytes) {
    static std::map<std::pair<bool, std::size_t>, std::string> documents;
    std::string& text = documents[{withDtd, runBytes}];
    if (text.empty()) {
        text = std::string(withDtd ? "<!DOCTYPE r [<!ELEMENT r ANY>]>" : "") +
               "<r><a xid=\"k\">v</a><b>" + std::string(runBytes, 'A') +
               "</b><c xid=\"z\">w</c></r>";
    }
    return text;
}

long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The fewest and the most page faults per call over the repetitions, per benchmark name with
// its size, for the summary.
std::map<std::string, std::pair<double, double>>& TextRunFaults() {
    static std::map<std::string, std::pair<double, double>> faults;
    return faults;
}

void BM_GetXidData2TextRun(benchmark::State& state, bool withDtd) {
    const std::string& text = TextRunDocument(withDtd, static_cast<std::size_t>(state.range(0)));
    const char* xid = withDtd ? "k" : "z";
    const std::string expected = withDtd ? "v" : "w";
    std::vector<char> buffer(2049, '\0');
    if (GetXidData2(text.c_str(), xid, buffer.data()) != 1 || expected != buffer.data()) {
        state.SkipWithError("GetXidData2 did not find the xid beside the text run");
        return;
    }
    const long faultsBefore = MinorPageFaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetXidData2(text.c_str(), xid, buffer.data()));
        benchmark::ClobberMemory();
    }
    // A text whose working copies outgrow what the allocator keeps mapped pays for fresh pages
    // on every call, a cost that follows the bytes but not at a cached text's rate; whether a
    // smaller text's copies stay mapped depends on what the process freed before.
    const double faults =
        static_cast<double>(MinorPageFaults() - faultsBefore) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["page_faults"] = faults;
    const std::string name =
        (withDtd ? kTextRunAfterDtd : kTextRun) + std::string("/") + std::to_string(state.range(0));
    auto seen = TextRunFaults().emplace(name, std::make_pair(faults, faults));
    seen.first->second.first = std::min(seen.first->second.first, faults);
    seen.first->second.second = std::max(seen.first->second.second, faults);
    SetBytes(state, text.size());
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (std::int64_t size : kSizes) {
        benchmark->Arg(size);
    }
    benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Memcpy)->Name("memcpy")->Apply(Sizes);
BENCHMARK(BM_GetXidData)->Name("GetXidData")->Apply(Sizes);
BENCHMARK(BM_GetXidData2)->Name("GetXidData2")->Apply(Sizes);
BENCHMARK(BM_BareParse)->Name("BareDOMLSParserParse")->Apply(Sizes);

void TextRunSizes(benchmark::internal::Benchmark* benchmark) {
    for (std::int64_t size : kTextRunSizes) {
        benchmark->Arg(size);
    }
    benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_GetXidData2TextRun, plain, false)->Name(kTextRun)->Apply(TextRunSizes);
BENCHMARK_CAPTURE(BM_GetXidData2TextRun, dtd, true)->Name(kTextRunAfterDtd)->Apply(TextRunSizes);

std::string SizeName(std::int64_t size) {
    return size >= (1 << 20) ? std::to_string(size >> 20) + " MiB"
                             : std::to_string(size >> 10) + " KiB";
}

void Summarize(const emrclient::bench::BestTimeReporter& best) {
    using emrclient::bench::PrintRatio;
    auto time = [&](const char* name, std::int64_t size) {
        return best.Best(std::string(name) + "/" + std::to_string(size));
    };
    const std::int64_t large = 16 << 20;
    const std::int64_t medium = 1 << 20;
    for (std::int64_t size : kSizes) {
        PrintRatio("GetXidData / memcpy of the same text at " + SizeName(size),
                   time("GetXidData", size) / time("memcpy", size), size == large ? 12 : 0);
    }
    PrintRatio("GetXidData time 16 MiB / 1 MiB",
               time("GetXidData", large) / time("GetXidData", medium), 20);
    PrintRatio("memcpy time 16 MiB / 1 MiB", time("memcpy", large) / time("memcpy", medium), 0);
    for (std::int64_t size : kSizes) {
        PrintRatio("GetXidData2 / bare DOMLSParser parse of the same UTF-16 text at " +
                       SizeName(size) + ", both in this process (earlier figure)",
                   time("GetXidData2", size) / time("BareDOMLSParserParse", size), 0);
    }
    PrintRatio("GetXidData2 time 16 MiB / 1 MiB",
               time("GetXidData2", large) / time("GetXidData2", medium), 0);
    // The best times with the page faults per call, so a miss shows whether the smaller text
    // ran on pages the allocator kept while the larger one was given fresh ones.
    auto textRunDetail = [&](const char* name) {
        std::string text;
        for (std::int64_t size : kTextRunSizes) {
            const auto faults =
                TextRunFaults().find(std::string(name) + "/" + std::to_string(size));
            char part[128];
            std::snprintf(part, sizeof part, "%s%s %.1f ms, %.0f to %.0f page faults per call",
                          text.empty() ? "" : "; ", SizeName(size).c_str(), time(name, size) * 1e3,
                          faults != TextRunFaults().end() ? faults->second.first : NAN,
                          faults != TextRunFaults().end() ? faults->second.second : NAN);
            text += part;
        }
        return text;
    };
    PrintRatio("GetXidData2 over one text run, time 16 MiB / 1 MiB",
               time(kTextRun, large) / time(kTextRun, medium), 20, textRunDetail(kTextRun));
    // The DTD sends the text through the tree, whose 16 MiB parse takes fresh pages at every
    // call while the 1 MiB one reuses what the larger calls gave back (the page faults show
    // it): the ratio is context; alone in a process each size costs about 10 ms a MiB.
    PrintRatio("GetXidData2 over one text run after a DTD, time 16 MiB / 1 MiB",
               time(kTextRunAfterDtd, large) / time(kTextRunAfterDtd, medium), 0,
               textRunDetail(kTextRunAfterDtd));
}

// --- GetXidData2 as a host sees it, each side in fresh processes ---------------------------

constexpr std::int64_t kProbeSizes[] = {1 << 20, 16 << 20};
constexpr double kXid2Goal = 1.0;
// GetXidData2 against what it cannot do without, one conversion of the host's text, at the
// largest size; and with the match a hundredth into the text against the match last, which
// must follow the match's place, not the text's size.
constexpr double kXid2ConversionGoal = 1.5;
constexpr double kXid2OnePercentGoal = 0.05;
// Rounds of the two sides the goal compares, and of the modes that tell where the difference
// comes from (the first rounds only).
constexpr int kRounds = 5;
constexpr int kDiagnosticRounds = 3;
constexpr const char* kJudgedModes[] = {"export", "bare", "export-first", "export-1pct",
                                        "icu-convert"};
constexpr const char* kDiagnosticModes[] = {"export-default-heap", "bare-library-heap",
                                            "library-parse", "convert"};
constexpr const char* kAllModes[] = {"export",
                                     "bare",
                                     "export-first",
                                     "export-1pct",
                                     "icu-convert",
                                     "export-default-heap",
                                     "bare-library-heap",
                                     "library-parse",
                                     "convert"};

int ProbeIterations(std::int64_t size) {
    return size >= (16 << 20) ? 3 : 30;
}

struct ProbeTimes {
    double wall = std::numeric_limits<double>::quiet_NaN();
    double cpu = std::numeric_limits<double>::quiet_NaN();
};

// Seconds per run of one mode in a fresh process on that processor; NaN when it failed.
ProbeTimes Probe(const char* mode, std::int64_t size, int cpu) {
    auto output = emrclient::bench::RunChild(
        {emrclient::bench::ProgramBesideSelf("xid_parse_probe"), mode, std::to_string(size),
         std::to_string(ProbeIterations(size)), std::to_string(cpu)});
    const std::string prefix = "median_seconds: ";
    if (!output || output->rfind(prefix, 0) != 0) {
        return ProbeTimes{};
    }
    char* cpuText = nullptr;
    ProbeTimes times;
    times.wall = std::strtod(output->c_str() + prefix.size(), &cpuText);
    times.cpu = std::strtod(cpuText, nullptr);
    return times;
}

double Median(std::vector<double> values) {
    values.erase(
        std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
        values.end());
    if (values.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    return text;
}

// Every round runs its modes one after the other on the processor this program is on when
// the round starts; a ratio is the median over the rounds of the two modes' ratio in the same
// round. The times are CPU times (user and system, so the page faults of every run count):
// on a shared machine they leave out the time a process waits for a processor. The medians
// of the wall-clock times are printed beside them.
void SummarizeHostView() {
    using emrclient::bench::PrintRatio;
    // The match-near-the-start time per text size, and where the match lies in that text.
    std::map<std::int64_t, double> nearStart;
    std::map<std::int64_t, std::size_t> matchOffset;
    for (std::int64_t size : kProbeSizes) {
        // Per mode, one time per round; NaN for a round the mode did not run in.
        std::map<std::string, std::vector<double>> seconds;
        std::map<std::string, std::vector<double>> wall;
        for (int round = 0; round < kRounds; ++round) {
            const int cpu = std::max(0, sched_getcpu());
            std::vector<const char*> modes(std::begin(kJudgedModes), std::end(kJudgedModes));
            if (round < kDiagnosticRounds) {
                modes.insert(modes.end(), std::begin(kDiagnosticModes), std::end(kDiagnosticModes));
            }
            // A different mode first in every round, so none always runs on a cooler machine.
            std::rotate(modes.begin(), modes.begin() + round % modes.size(), modes.end());
            for (const char* mode : kAllModes) {
                seconds[mode].push_back(std::numeric_limits<double>::quiet_NaN());
                wall[mode].push_back(std::numeric_limits<double>::quiet_NaN());
            }
            for (const char* mode : modes) {
                const ProbeTimes times = Probe(mode, size, cpu);
                seconds[mode].back() = times.cpu;
                wall[mode].back() = times.wall;
            }
        }
        auto median = [&](const char* mode) { return Median(seconds[mode]); };
        // The median over the rounds both ran in of top's time / bottom's.
        auto ratio = [&](const char* top, const char* bottom) {
            std::vector<double> ratios;
            for (std::size_t round = 0; round < seconds[top].size(); ++round) {
                const double value = seconds[top][round] / seconds[bottom][round];
                if (!std::isnan(value)) {
                    ratios.push_back(value);
                }
            }
            return Median(ratios);
        };
        const std::string at = " at " + SizeName(size);
        PrintRatio(
            "GetXidData2 through the loaded library / bare DOMLSParser parse of the "
            "prepared UTF-16 text in its own process" +
                at,
            ratio("export", "bare"), kXid2Goal,
            "CPU " + Milliseconds(median("export")) + " / " + Milliseconds(median("bare")) +
                ", wall clock " + Milliseconds(Median(wall["export"])) + " / " +
                Milliseconds(Median(wall["bare"])) + ", medians of " + std::to_string(kRounds) +
                " rounds, each pair on one processor");
        const GeneratedDocument& document = CachedRecordDocument(static_cast<std::size_t>(size));
        // The value is quoted either way.
        matchOffset[size] = std::min(document.text.find("\"" + document.firstTextXid + "\""),
                                     document.text.find("'" + document.firstTextXid + "'"));
        nearStart[size] = median("export-first");
        const double position =
            static_cast<double>(matchOffset[size]) / static_cast<double>(document.text.size());
        char where[96];
        std::snprintf(where, sizeof where, "the match %.4f%% into the text, CPU %s", position * 100,
                      Milliseconds(median("export-first")).c_str());
        PrintRatio("GetXidData2 with the match near the start / with the match last" + at,
                   ratio("export-first", "export"), 0, where);
        const bool largest = size == kProbeSizes[std::size(kProbeSizes) - 1];
        PrintRatio(
            "GetXidData2 through the loaded library / one ICU conversion of the same GBK text "
            "to UTF-16" +
                at,
            ratio("export", "icu-convert"), largest ? kXid2ConversionGoal : 0,
            "CPU " + Milliseconds(median("export")) + " / " + Milliseconds(median("icu-convert")) +
                " (ucnv_toUChars, windows-936)");
        const emrclient::bench::XidPosition onePercent =
            emrclient::bench::TextXidAtOnePercent(document.text);
        char onePercentWhere[96];
        std::snprintf(onePercentWhere, sizeof onePercentWhere,
                      "the match %.2f%% into the text, CPU %s",
                      static_cast<double>(onePercent.offset) /
                          static_cast<double>(document.text.size()) * 100,
                      Milliseconds(median("export-1pct")).c_str());
        PrintRatio("GetXidData2 with the match at 1% of the text / with the match last" + at,
                   ratio("export-1pct", "export"), largest ? kXid2OnePercentGoal : 0,
                   onePercentWhere);
        PrintRatio("ANSI-to-UTF-16 conversion / GetXidData2 through the loaded library" + at,
                   ratio("convert", "export"), 0);
        PrintRatio("GetXidData2 on the library's DOM heap sizes / on the host's default ones" + at,
                   ratio("export", "export-default-heap"), 0);
        PrintRatio("bare parse on the library's DOM heap sizes / on the default ones" + at,
                   ratio("bare-library-heap", "bare"), 0);
        PrintRatio(
            "the library's parse (safety settings, depth filter) / bare parse, both of "
            "the prepared UTF-16 text" +
                at,
            ratio("library-parse", "bare"), 0);
    }
    // With the match at the same place in both texts, a cost that follows the match's position
    // stays the same while the text grows sixteenfold; one that follows the text's size grows
    // with it. The decoding and the parse stop at the match; the depth-limit scan of the rest
    // (in its bytes, undecoded) still reads every byte after it.
    const std::int64_t large = 16 << 20;
    const std::int64_t medium = 1 << 20;
    char where[128];
    std::snprintf(where, sizeof where,
                  "the match %zu and %zu bytes into the texts; 16 if it followed the text's size",
                  matchOffset[medium], matchOffset[large]);
    PrintRatio("GetXidData2 with the match near the start, time at 16 MiB / at 1 MiB",
               nearStart[large] / nearStart[medium], 0, where);
}

}  // namespace

int main(int argc, char** argv) {
    // The benchmarks link the library's objects without its load hook.
    XMLPlatformUtils::Initialize();
    int status = emrclient::bench::RunBenchmarks(argc, argv, Summarize);
    XMLPlatformUtils::Terminate();
    if (status == 0) {
        SummarizeHostView();
    }
    return status;
}
