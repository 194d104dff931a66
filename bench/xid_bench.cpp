// GetXidData against memcpy of the same text, and GetXidData2 against a bare parse of the
// same UTF-16 text, side by side in one run over generated record documents.
#include <benchmark/benchmark.h>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bare_xml_call.h"
#include "document_generator.h"
#include "emrclient/emrclient.h"
#include "ratio_report.h"
#include "text/conversions.h"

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
        PrintRatio(
            "GetXidData2 / bare DOMLSParser parse of the same UTF-16 text at " + SizeName(size),
            time("GetXidData2", size) / time("BareDOMLSParserParse", size), 1.3);
    }
    PrintRatio("GetXidData2 time 16 MiB / 1 MiB",
               time("GetXidData2", large) / time("GetXidData2", medium), 0);
}

}  // namespace

int main(int argc, char** argv) {
    // The benchmarks link the library's objects without its load hook.
    XMLPlatformUtils::Initialize();
    int status = emrclient::bench::RunBenchmarks(argc, argv, Summarize);
    XMLPlatformUtils::Terminate();
    return status;
}
