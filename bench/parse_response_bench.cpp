// SPDX-License-Identifier: Apache-2.0
// ParseResponse of a 16 MiB reply (one return value holding an escaped document) against a
// bare Xerces-C parse of the same envelope bytes, in the same run. What ParseResponse adds
// on top of the parse is the envelope search, the safe parser settings, the lookups and the
// copy of the value; the ratios of the best and of the median times are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "bare_xml_call.h"
#include "soap/soap_protocol11.h"

namespace {

using namespace xercesc;

constexpr std::size_t kReplyBytes = 16u << 20;
constexpr int kRepetitions = 10;
constexpr char kParseResponse[] = "ParseResponse";
constexpr char kBareParse[] = "BareXercesParse";

// A temperature-chart-like document of exactly the given size, escaped as the service sends it
// inside its result; spaces fill what the last whole item leaves.
std::string EscapedDocument(std::size_t bytes) {
    std::string text = "&lt;?xml version=\"1.0\" encoding=\"utf-16\"?&gt;&lt;root&gt;";
    const std::string close = "&lt;/root&gt;";
    for (unsigned n = 0;; ++n) {
        const std::string item = "&lt;item id=\"" + std::to_string(n) +
                                 "\" time=\"2024-03-01 08:00\"&gt;体温 36.5 &amp;amp; 脉搏 "
                                 "80&lt;/item&gt;";
        if (text.size() + item.size() + close.size() > bytes) {
            break;
        }
        text += item;
    }
    text.append(bytes - text.size() - close.size(), ' ');
    return text + close;
}

std::string MakeReply() {
    const std::string open =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
        "<GetXmlResponse xmlns=\"urn:wsORDO\"><GetXmlResult>";
    const std::string close = "</GetXmlResult></GetXmlResponse></soap:Body></soap:Envelope>";
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n";
    // The Content-Length value has eight digits, so the reply is exactly 16 MiB.
    const std::size_t lengthLine = std::string("Content-Length: 16777216\r\n\r\n").size();
    const std::size_t room = kReplyBytes - head.size() - lengthLine - open.size() - close.size();
    std::string body = open + EscapedDocument(room) + close;
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string& Reply() {
    static const std::string reply = MakeReply();
    return reply;
}

void BM_ParseResponse(benchmark::State& state) {
    const std::string& reply = Reply();
    emrclient::SoapProtocol11 protocol;
    emrclient::ResultList results;
    for (auto _ : state) {
        protocol.ParseResponse(reply, u"GetXml", results);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
    state.counters["value_units"] = static_cast<double>(results.at(0).size());
}

// The parser with its defaults over the same envelope bytes, made and released per parse as
// ParseResponse does.
void BM_BareXercesParse(benchmark::State& state) {
    const std::string& reply = Reply();
    const std::size_t start = reply.find("<soap:Envelope");
    for (auto _ : state) {
        if (!emrclient::bench::BareParse(reply.data() + start, reply.size() - start)) {
            state.SkipWithError("the bare parse gave no document");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}

// Collects the time per iteration of every repetition of each benchmark.
class RepetitionReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times_[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                             static_cast<double>(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double Best(const std::string& name) const {
        std::vector<double> times = Times(name);
        return times.empty() ? std::numeric_limits<double>::quiet_NaN() : times.front();
    }

    double Median(const std::string& name) const {
        std::vector<double> times = Times(name);
        return times.empty() ? std::numeric_limits<double>::quiet_NaN() : times[times.size() / 2];
    }

  private:
    std::vector<double> Times(const std::string& name) const {
        auto it = times_.find(name);
        std::vector<double> times = it != times_.end() ? it->second : std::vector<double>();
        std::sort(times.begin(), times.end());
        return times;
    }

    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

BENCHMARK(BM_ParseResponse)
    ->Name(kParseResponse)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_BareXercesParse)
    ->Name(kBareParse)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);

int main(int argc, char** argv) {
    XMLPlatformUtils::Initialize();
    // The machine is shared and its memory behaviour noisy: the repetitions of the two
    // benchmarks run interleaved unless the command line says otherwise.
    std::vector<char*> args = {argv[0]};
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fprintf(stderr,
                 "ParseResponse / bare Xerces-C parse of the same %zu-byte reply, %d "
                 "repetitions: best %.3f, median %.3f (goal: at most 1.3)\n",
                 Reply().size(), kRepetitions,
                 reporter.Best(kParseResponse) / reporter.Best(kBareParse),
                 reporter.Median(kParseResponse) / reporter.Median(kBareParse));
    XMLPlatformUtils::Terminate();
    return 0;
}
