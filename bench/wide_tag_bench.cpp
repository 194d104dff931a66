// SPDX-License-Identifier: Apache-2.0
// ParseResponse of a reply whose result is a single start tag as wide as the reply allows, one
// tag full of attributes and one full of namespace declarations, from 64 KiB to 4 MiB. A peer
// chooses how wide a tag is, so the reader's time must grow with the bytes it is sent and no
// faster: a check of each attribute or binding against all the earlier ones in the tag makes a
// 4 MiB tag cost thousands of times a 64 KiB one instead of 64, and 16 times a 1 MiB one
// instead of 4.
#include <benchmark/benchmark.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "ratio_report.h"
#include "soap/comm_exception.h"
#include "soap/soap_protocol11.h"

namespace {

using namespace xercesc;

constexpr std::int64_t kSizes[] = {64 << 10, 256 << 10, 1 << 20, 4 << 20};
constexpr std::int64_t kSmallest = 64 << 10;
constexpr std::int64_t kMedium = 1 << 20;
constexpr std::int64_t kLargest = 4 << 20;
// The goal is judged between sizes that both outgrow the caches: four times the bytes, with
// room for the allocator's consolidations of a parse of hundreds of thousands of attributes
// (a quadratic reader gives 16). From 64 KiB, whose parse stays in the cache, the ratio is
// shown for context.
constexpr double kLinearGoal = 8;

enum class Filling { kAttributes, kNamespaces };

constexpr char kAttributesName[] = "ParseResponseWideTagAttributes";
constexpr char kNamespacesName[] = "ParseResponseWideTagNamespaces";

// One empty-element tag of exactly the given size; spaces before "/>" fill what the last whole
// attribute leaves, as the tag's grammar allows.
std::string WideTag(Filling filling, std::size_t bytes) {
    std::string tag = "<x";
    const std::string close = "/>";
    for (unsigned n = 0;; ++n) {
        const std::string item = filling == Filling::kAttributes
                                     ? " a" + std::to_string(n) + "=\"1\""
                                     : " xmlns:p" + std::to_string(n) + "=\"u\"";
        if (tag.size() + item.size() + close.size() > bytes) {
            break;
        }
        tag += item;
    }
    tag.append(bytes - tag.size() - close.size(), ' ');
    return tag + close;
}

std::string MakeReply(Filling filling, std::size_t tagBytes) {
    const std::string envelope =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<GetXmlResponse xmlns=\"urn:wsORDO\"><GetXmlResult>" +
        WideTag(filling, tagBytes) + "</GetXmlResult></GetXmlResponse></soap:Body></soap:Envelope>";
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(envelope.size()) + "\r\n\r\n" +
           envelope;
}

const std::string& Reply(Filling filling, std::size_t tagBytes) {
    static std::map<std::pair<Filling, std::size_t>, std::string> replies;
    auto& reply = replies[{filling, tagBytes}];
    if (reply.empty()) {
        reply = MakeReply(filling, tagBytes);
    }
    return reply;
}

// Whether the reader accepts the reply is its own business (an element where text is expected
// may be refused); the time to reach either answer is what is measured.
bool ParseOnce(emrclient::SoapProtocol11& protocol, const std::string& reply,
               emrclient::ResultList& results) {
    try {
        protocol.ParseResponse(reply, u"GetXml", results);
        return true;
    } catch (const emrclient::CCommException&) {
        return false;
    }
}

void BM_WideTag(benchmark::State& state, Filling filling) {
    const std::string& reply = Reply(filling, static_cast<std::size_t>(state.range(0)));
    emrclient::SoapProtocol11 protocol;
    emrclient::ResultList results;
    const bool accepted = ParseOnce(protocol, reply, results);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseOnce(protocol, reply, results));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
    state.SetLabel(accepted ? "accepted" : "refused");
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (std::int64_t size : kSizes) {
        benchmark->Arg(size);
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_WideTag, attributes, Filling::kAttributes)
    ->Name(kAttributesName)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_WideTag, namespaces, Filling::kNamespaces)
    ->Name(kNamespacesName)
    ->Apply(Sizes);

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    return text;
}

void Summarize(const emrclient::bench::BestTimeReporter& best) {
    using emrclient::bench::PrintRatio;
    auto time = [&](const char* name, std::int64_t size) {
        return best.Best(std::string(name) + "/" + std::to_string(size));
    };
    // Every size's best time beside the ratio, so a miss shows where the growth bends.
    auto detail = [&](const char* name) {
        std::string text = "best";
        for (std::int64_t size : kSizes) {
            text += (size == kSmallest ? " " : ", ") + Milliseconds(time(name, size));
        }
        return text + " at 64 KiB, 256 KiB, 1 MiB, 4 MiB";
    };
    for (const auto& [name, what] :
         {std::pair{kAttributesName, "ParseResponse of one start tag full of attributes"},
          std::pair{kNamespacesName,
                    "ParseResponse of one start tag full of namespace declarations"}}) {
        PrintRatio(std::string(what) + ", time at 4 MiB / at 1 MiB",
                   time(name, kLargest) / time(name, kMedium), kLinearGoal, detail(name));
        PrintRatio(std::string(what) + ", time at 4 MiB / at 64 KiB",
                   time(name, kLargest) / time(name, kSmallest), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // ParseResponse parses with the DOM, which needs Xerces-C started.
    XMLPlatformUtils::Initialize();
    const int status = emrclient::bench::RunBenchmarks(argc, argv, Summarize);
    XMLPlatformUtils::Terminate();
    return status;
}
