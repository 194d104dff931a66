// SPDX-License-Identifier: Apache-2.0
// ParseResponse of a small reply read by the plain scanner against the same reply read by the
// Xerces-C SAX2 reader. The two replies differ by one empty comment after the envelope's start
// tag: the scanner gives up on it at once, so the second pays for a failed scan that reached
// only the first tag and then for the general parse, as every reply the scanner leaves alone
// does. The comment changes no result, so both sides deliver the same values.
//
// Wall-clock ratios of calls this short swing with the load of a shared machine, so the scanner
// is judged by CPU time here and by instructions, which callgrind counts the same way on every
// run: "--instructions plain|sax N" makes N calls of one side with only those calls instrumented
// (run under valgrind --tool=callgrind --instr-atstart=no; scripts/bench does).
#include <benchmark/benchmark.h>

// Without the header (no valgrind on the build machine) the calls cannot be told apart from the
// rest of the run; scripts/bench then reports the instructions as not measured.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ratio_report.h"
#include "soap/soap_protocol11.h"
#include "text/plain_xml_scanner.h"

namespace {

using namespace xercesc;

constexpr char kPlain[] = "ParseResponsePlainScanner";
constexpr char kSax[] = "ParseResponseSax2Reader";
constexpr double kGoal = 0.8;
// Enough calls that the instrumented loop dwarfs what one call's count may vary by (a pool
// that grows, a cache that misses once), few enough to stay quick under callgrind.
constexpr int kDefaultInstructionCalls = 200;
// The first calls fill the reader pool and the parser's own pools; they are not the steady
// state a host's calls see.
constexpr int kWarmUpCalls = 50;

// A base record of about 1 KB as the service escapes it inside its result, Chinese text and all
// five predefined entities among it.
std::string EscapedRecord() {
    std::string record = "&lt;root&gt;&lt;info type=\"2\" patient=\"000123\"&gt;";
    for (int n = 0; n < 5; ++n) {
        record += "&lt;para id=\"p" + std::to_string(n) +
                  "\" time=\"2024-03-01 08:00\"&gt;患者神志清，精神可，&quot;好转&quot;，"
                  "体温 36.5℃ &amp;amp; 脉搏 80 次/分 &apos;P&apos;&lt;/para&gt;";
    }
    return record + "&lt;/info&gt;&lt;/root&gt;";
}

// The reply as the service sends it; withComment puts an empty comment first in the envelope.
std::string MakeReply(bool withComment) {
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">" +
        std::string(withComment ? "<!---->" : "") +
        "<soap:Body><GetXmlResponse xmlns=\"urn:wsORDO\"><GetXmlResult>" + EscapedRecord() +
        "</GetXmlResult></GetXmlResponse></soap:Body></soap:Envelope>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string& Reply(bool sax) {
    static const std::string plain = MakeReply(false);
    static const std::string commented = MakeReply(true);
    return sax ? commented : plain;
}

class NoEvents final : public emrclient::PlainXmlEvents {
  public:
    void StartElement(std::u16string_view) override {}
    void EndElement() override {}
    void Characters(std::u16string_view) override {}
};

bool ScannerTakes(const std::string& reply) {
    emrclient::PlainXmlScanner scanner;
    NoEvents events;
    return scanner.Scan(std::string_view(reply).substr(reply.find("<soap:Envelope")), events);
}

// An empty string when both replies are read the way each side needs and give the same one
// value; what went wrong otherwise.
std::string CheckReplies() {
    if (!ScannerTakes(Reply(false))) {
        return "the plain scanner gives up on the plain reply";
    }
    if (ScannerTakes(Reply(true))) {
        return "the plain scanner takes the reply with the comment";
    }
    emrclient::SoapProtocol11 protocol;
    emrclient::ResultList plain;
    emrclient::ResultList sax;
    try {
        protocol.ParseResponse(Reply(false), u"GetXml", plain);
        protocol.ParseResponse(Reply(true), u"GetXml", sax);
    } catch (...) {
        return "ParseResponse threw";
    }
    const std::u16string_view open = u"<root><info";
    const std::u16string_view close = u"</info></root>";
    if (plain.size() != 1 || plain[0].size() < open.size() + close.size() ||
        plain[0].compare(0, open.size(), open) != 0 ||
        plain[0].compare(plain[0].size() - close.size(), close.size(), close) != 0) {
        return "the plain reply's result is not the unescaped record";
    }
    if (plain != sax) {
        return "the two replies give different results";
    }
    return std::string();
}

void BM_ParseResponse(benchmark::State& state, bool sax) {
    const std::string problem = CheckReplies();
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const std::string& reply = Reply(sax);
    emrclient::SoapProtocol11 protocol;
    emrclient::ResultList results;
    for (auto _ : state) {
        protocol.ParseResponse(reply, u"GetXml", results);
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}

BENCHMARK_CAPTURE(BM_ParseResponse, plain, false)->Name(kPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ParseResponse, sax, true)->Name(kSax)->Unit(benchmark::kMicrosecond);

std::string Microseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    return text;
}

void Summarize(const emrclient::bench::BestTimeReporter& best) {
    const double plain = best.BestCpu(kPlain);
    const double sax = best.BestCpu(kSax);
    emrclient::bench::PrintRatio(
        "small reply ParseResponse CPU time with the plain scanner / with the SAX2 reader",
        plain / sax, kGoal,
        "best CPU " + Microseconds(plain) + " / " + Microseconds(sax) + ", median CPU " +
            Microseconds(best.MedianCpu(kPlain)) + " / " + Microseconds(best.MedianCpu(kSax)) +
            ", " + std::to_string(Reply(false).size()) + "-byte reply");
}

// The calls whose instructions scripts/bench counts; everything before them, the warm-up
// included, runs uninstrumented.
int CountInstructions(const char* side, const char* callsText) {
    const bool sax = std::strcmp(side, "sax") == 0;
    const int calls = callsText != nullptr ? std::atoi(callsText) : kDefaultInstructionCalls;
    if ((!sax && std::strcmp(side, "plain") != 0) || calls <= 0) {
        std::fprintf(stderr, "usage: plain_scanner_bench --instructions plain|sax [CALLS]\n");
        return 2;
    }
    const std::string problem = CheckReplies();
    if (!problem.empty()) {
        std::fprintf(stderr, "plain_scanner_bench: %s\n", problem.c_str());
        return 1;
    }
    const std::string& reply = Reply(sax);
    emrclient::SoapProtocol11 protocol;
    emrclient::ResultList results;
    for (int n = 0; n < kWarmUpCalls; ++n) {
        protocol.ParseResponse(reply, u"GetXml", results);
    }
    CALLGRIND_START_INSTRUMENTATION;
    for (int n = 0; n < calls; ++n) {
        protocol.ParseResponse(reply, u"GetXml", results);
        benchmark::DoNotOptimize(results.data());
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("calls: %d\n", calls);
    return results.size() == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The benchmarks link the library's objects without its load hook.
    XMLPlatformUtils::Initialize();
    int status = 0;
    if (argc >= 2 && std::strcmp(argv[1], "--instructions") == 0) {
        status = argc >= 3 ? CountInstructions(argv[2], argc >= 4 ? argv[3] : nullptr)
                           : CountInstructions("", nullptr);
    } else {
        status = emrclient::bench::RunBenchmarks(argc, argv, Summarize);
    }
    XMLPlatformUtils::Terminate();
    return status;
}
