// SPDX-License-Identifier: Apache-2.0
// The record exports through the loaded library against a loopback record service:
// InitParser2 for the temperature chart (type 6) and the composite record (type 0) at two
// document sizes, its peak memory in a fresh process, InitParser for a small record beside
// a raw socket client that sends the library's own request bytes, on the epoll reply server
// (bench/reply_server.h) and once more on the thread-per-connection record service, and
// InitParser for a 16 MiB record in each framing beside a raw socket client that also has
// Xerces-C parse the envelope.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bare_xml_call.h"
#include "ratio_report.h"
#include "record_documents.h"
#include "record_peak_probe.h"
#include "record_raw_client.h"
#include "record_service.h"
#include "reply_server.h"
#include "small_call_loop.h"
#include "small_record.h"
#include "support/host_library.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace {

// The calling thread's page faults so far: a call that takes fresh memory pays for each page.
long ThreadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

using emrclient::bench::BestTimeReporter;
using emrclient::bench::kPatientId;
using emrclient::bench::kResidenceNo;
using emrclient::bench::kSmallRecordType;
using emrclient::bench::MethodReplies;
using emrclient::bench::PrintRatio;
using emrclient::bench::RecordReply;
using emrclient::bench::RecordService;
using emrclient::bench::ReplyServer;
using emrclient::bench::SmallReply;
using emrclient::bench::SmallResultBytes;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kSmallSize = 1 << 20;
constexpr std::size_t kLargeSize = 8 << 20;
// kResidenceNo as the library sends it.
constexpr const char16_t* kResidenceNoWide = u"ZY2024001";
// Documents of the warm-up call before a peak measurement.
constexpr std::size_t kWarmUpSize = 16 << 10;
constexpr int kRecordTypes[] = {6, 0};

// Goals: time linear in size, memory a bounded multiple of the documents, and little cost on
// top of the exchange itself.
constexpr double kTimeGoal = 10;
constexpr double kPeakGoal = 4;
// The chart's marking and writing, and the composite record's, cost at most what fetching
// their documents as plain records costs.
constexpr double kRewriteGoal = 2.0;
constexpr double kRawSocketGoal = 1.05;
// A 16 MiB record: the Content-Length call against the floor of 1024-byte raw reads and a bare
// DOM parse of the same envelope, and the other framings against the Content-Length call.
constexpr std::size_t kLargeRecordBytes = 16 << 20;
constexpr double kLargeRecordGoal = 1.0;
constexpr double kFramingGoal = 1.1;
// Against the floor of reading the reply once and converting its document once.
constexpr double kRecordFloorGoal = 1.5;
constexpr std::size_t kFloorReadBytes = std::size_t{256} << 10;

const emrclient::testing::HostLibrary& Library() {
    static const emrclient::testing::HostLibrary library;
    return library;
}

// A service answering the three methods of types 6 and 0 with documents of one size.
struct LargeRecords {
    explicit LargeRecords(std::size_t size)
        : entire(emrclient::bench::EntireRecordDocument()),
          chart(emrclient::bench::TemperatureChartDocument(size)),
          base(emrclient::bench::BaseRecordDocument(size)),
          replies{{"GetEntireRecord", RecordReply("GetEntireRecord", entire.text)},
                  {"GetDayRecord", RecordReply("GetDayRecord", chart.text)},
                  {"GetXml", RecordReply("GetXml", base.text)}},
          service(replies),
          chartAsRecord({{"GetXml", RecordReply("GetXml", chart.text)}}) {}

    // The documents a call of that type fetches.
    std::size_t DocumentBytes(int type) const {
        return entire.text.size() + chart.text.size() + (type == 0 ? base.text.size() : 0);
    }
    std::size_t ReplyBytes(int type) const {
        return replies.at("GetEntireRecord").size() + replies.at("GetDayRecord").size() +
               (type == 0 ? replies.at("GetXml").size() : 0);
    }
    // The result is the documents in code page 936 plus an xid attribute per chart element.
    std::size_t BufferBytes(int type) const { return 2 * DocumentBytes(type) + kMiB; }

    emrclient::bench::RecordDocument entire;
    emrclient::bench::RecordDocument chart;
    emrclient::bench::RecordDocument base;
    MethodReplies replies;
    RecordService service;
    // The day document again, answered as the record InitParser fetches.
    RecordService chartAsRecord;
};

const LargeRecords& RecordsOf(std::size_t size) {
    static std::map<std::size_t, std::unique_ptr<LargeRecords>> cache;
    std::unique_ptr<LargeRecords>& records = cache[size];
    if (!records) {
        records = std::make_unique<LargeRecords>(size);
    }
    return *records;
}

std::string TypeText(int type) {
    return std::to_string(type);
}

std::string SizeName(std::size_t size) {
    return std::to_string(size / kMiB) + "MiB";
}

std::string LargeName(int type, std::size_t size) {
    return "InitParser2/type" + TypeText(type) + "/" + SizeName(size);
}

// A temperature chart result carries the xid marks; a composite one is wrapped in root.
bool LooksRight(int type, const char* result) {
    if (std::strstr(result, "xid=\"temperature\"") == nullptr) {
        return false;
    }
    return type != 0 || std::strstr(result, "<sub_root") != nullptr;
}

void InitParser2Large(benchmark::State& state, int type, std::size_t size) {
    const LargeRecords& records = RecordsOf(size);
    const std::string server = records.service.ServerText();
    const std::string typeText = TypeText(type);
    auto initParser2 = Library().InitParser2();
    std::vector<char> buffer(records.BufferBytes(type), '\0');
    auto call = [&] {
        return initParser2(server.c_str(), kPatientId, kResidenceNo, typeText.c_str(),
                           buffer.data());
    };
    if (call() != 1 || !LooksRight(type, buffer.data())) {
        state.SkipWithError("InitParser2 did not give the expected record");
        return;
    }
    const long faultsBefore = ThreadPageFaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(call());
        benchmark::ClobberMemory();
    }
    state.counters["faults_per_call"] =
        static_cast<double>(ThreadPageFaults() - faultsBefore) / state.iterations();
    state.counters["doc_bytes"] = static_cast<double>(records.DocumentBytes(type));
    state.counters["reply_bytes"] = static_cast<double>(records.ReplyBytes(type));
    state.counters["result_bytes"] = static_cast<double>(std::strlen(buffer.data()));
    state.counters["chart_elements"] = static_cast<double>(records.chart.elements);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(records.DocumentBytes(type)));
}

// InitParser fetching the day document, or the base record, as a plain record: what the chart
// and the composite record cost without their rewriting.
void InitParserAsRecord(benchmark::State& state, bool chart, std::size_t size) {
    const LargeRecords& records = RecordsOf(size);
    const std::string server = (chart ? records.chartAsRecord : records.service).ServerText();
    auto initParser = Library().InitParser();
    std::vector<char> buffer(records.BufferBytes(0), '\0');
    auto call = [&] { return initParser(server.c_str(), kResidenceNo, "2", buffer.data()); };
    if (call() != 1) {
        state.SkipWithError("InitParser did not give the record");
        return;
    }
    const long faultsBefore = ThreadPageFaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(call());
        benchmark::ClobberMemory();
    }
    state.counters["faults_per_call"] =
        static_cast<double>(ThreadPageFaults() - faultsBefore) / state.iterations();
}

std::string AsRecordName(bool chart, std::size_t size) {
    return std::string("InitParser/") + (chart ? "day_document" : "base_record") + "_as_record/" +
           std::to_string(size / kMiB) + "MiB";
}

// The small call's server: the reply server that costs little, or the thread-per-connection
// record service the figures were first taken on, whose thread start and join per connection
// hide part of what the client costs.
enum class SmallServer { Epoll, ThreadPerConnection };

const char* SmallSuffix(SmallServer kind) {
    return kind == SmallServer::Epoll ? "" : "_thread_server";
}

// Either server, with the address, the port and the library's request as it read them.
class SmallService {
  public:
    explicit SmallService(SmallServer kind) {
        if (kind == SmallServer::Epoll) {
            epoll_ = std::make_unique<ReplyServer>(SmallReply());
        } else {
            threads_ = std::make_unique<RecordService>(MethodReplies{{"GetXml", SmallReply()}});
        }
    }
    std::string address() const {
        return epoll_ ? epoll_->address() : threads_->server().address();
    }
    std::uint16_t port() const { return epoll_ ? epoll_->port() : threads_->server().port(); }
    std::string ServerText() const { return address() + ":" + std::to_string(port()); }
    // The library's request bytes for the small record as the server read them; empty when
    // the library's call failed.
    std::string LibraryRequest() const {
        std::vector<char> buffer(SmallResultBytes(), '\0');
        if (Library().InitParser()(ServerText().c_str(), kResidenceNo, kSmallRecordType,
                                   buffer.data()) != 1) {
            return std::string();
        }
        if (epoll_) {
            return epoll_->FirstRequest();
        }
        const auto requests = threads_->server().Requests();
        return requests.empty() ? std::string() : requests.front();
    }

  private:
    std::unique_ptr<ReplyServer> epoll_;
    // A fresh service per run: its connection threads are joined when the run ends.
    std::unique_ptr<RecordService> threads_;
};

void InitParserSmall(benchmark::State& state, SmallServer kind) {
    SmallService service(kind);
    emrclient::bench::TimeSmallCalls(state, Library().InitParser(), service.ServerText());
}

// A raw-socket client replaying the library's request; with bareXml it also does the bare
// Xerces-C work of one call (bench/bare_xml_call.h).
void RawSocketSmall(benchmark::State& state, bool bareXml, SmallServer kind) {
    SmallService service(kind);
    const std::string request = service.LibraryRequest();
    const std::string address = service.address();
    const std::uint16_t port = service.port();
    if (request.empty() || emrclient::bench::RawExchange(address, port, request) != SmallReply()) {
        state.SkipWithError("no request to replay, or the raw client did not receive the reply");
        return;
    }
    const emrclient::bench::BareParameters parameters{{u"bstrResidenceNo", kResidenceNoWide},
                                                      {u"lngType", u"2"}};
    for (auto _ : state) {
        if (!bareXml) {
            benchmark::DoNotOptimize(emrclient::bench::RawExchange(address, port, request));
            continue;
        }
        benchmark::DoNotOptimize(emrclient::bench::BareWriteRequest(u"GetXml", parameters));
        if (!emrclient::bench::BareParseReply(
                emrclient::bench::RawExchange(address, port, request))) {
            state.SkipWithError("the reply gave no document");
            return;
        }
    }
}

enum Framing : int { kContentLength, kChunked, kUntilClose };
const char* const kFramingNames[] = {"Content-Length", "chunked", "closed by server"};

std::string LargeRecordName(int framing) {
    return std::string("InitParser/16MiB_record/") + kFramingNames[framing];
}

const std::string& LargeRecordDocument() {
    static const std::string document =
        emrclient::bench::BaseRecordDocument(kLargeRecordBytes).text;
    return document;
}

const std::string& LargeRecordEnvelope() {
    static const std::string envelope =
        emrclient::testing::SoapResponse("GetXml", LargeRecordDocument());
    return envelope;
}

// One server per framing for the whole program; chunks of 8 KiB.
const emrclient::testing::ScriptedServer& LargeRecordServer(int framing) {
    using namespace emrclient::testing;
    static std::map<int, std::unique_ptr<ScriptedServer>> servers;
    std::unique_ptr<ScriptedServer>& server = servers[framing];
    if (!server) {
        ScriptedServer::Options options;
        options.lifetime = RecordService::kLifetime;
        const std::string& envelope = LargeRecordEnvelope();
        server = std::make_unique<ScriptedServer>(
            framing == kContentLength ? Answer(HttpResponse(envelope))
            : framing == kChunked     ? Answer(HttpChunkedResponse(envelope, {8192}))
                                      : AnswerThenClose(HttpResponseUntilClose(envelope)),
            options);
    }
    return *server;
}

std::string ServerText(const emrclient::testing::ScriptedServer& server) {
    return server.address() + ":" + std::to_string(server.port());
}

void InitParserLargeRecord(benchmark::State& state, int framing) {
    const std::string server = ServerText(LargeRecordServer(framing));
    auto initParser = Library().InitParser();
    std::vector<char> buffer(2 * kLargeRecordBytes + kMiB, '\0');
    auto call = [&] { return initParser(server.c_str(), kResidenceNo, "2", buffer.data()); };
    if (call() != 1 || std::strlen(buffer.data()) < kLargeRecordBytes / 2) {
        state.SkipWithError("InitParser did not give the record");
        return;
    }
    const long faultsBefore = ThreadPageFaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(call());
        benchmark::ClobberMemory();
    }
    state.counters["faults_per_call"] =
        static_cast<double>(ThreadPageFaults() - faultsBefore) / state.iterations();
}

// The library's request, replayed by a raw client reading 1024 bytes at a time, and the bare
// parse of the envelope it received.
// The library's request for the 16 MiB record, as the server read it; nothing when the call
// failed.
std::optional<std::string> LargeRecordRequest(const emrclient::testing::ScriptedServer& server,
                                              std::vector<char>& buffer) {
    if (Library().InitParser()(ServerText(server).c_str(), kResidenceNo, "2", buffer.data()) != 1 ||
        server.Requests().empty()) {
        return std::nullopt;
    }
    return server.Requests().front();
}

void RawLargeRecord(benchmark::State& state) {
    const emrclient::testing::ScriptedServer& server = LargeRecordServer(kContentLength);
    std::vector<char> buffer(2 * kLargeRecordBytes + kMiB, '\0');
    const std::optional<std::string> request = LargeRecordRequest(server, buffer);
    if (!request) {
        state.SkipWithError("no request to replay");
        return;
    }
    for (auto _ : state) {
        if (!emrclient::bench::BareParseReply(
                emrclient::bench::RawExchange(server.address(), server.port(), *request))) {
            state.SkipWithError("the reply gave no document");
            return;
        }
    }
}

// The floor no client can go below for a record: its reply received by a raw client in reads
// of 256 KiB, and its document converted once from the reply's UTF-8 to code page 936 by ICU,
// into a buffer made once.
void RawReceiveAndConversion(benchmark::State& state) {
    const emrclient::testing::ScriptedServer& server = LargeRecordServer(kContentLength);
    std::vector<char> buffer(2 * kLargeRecordBytes + kMiB, '\0');
    const std::optional<std::string> request = LargeRecordRequest(server, buffer);
    if (!request) {
        state.SkipWithError("no request to replay");
        return;
    }
    const std::string& document = LargeRecordDocument();
    for (auto _ : state) {
        const std::string reply = emrclient::bench::RawExchange(server.address(), server.port(),
                                                                *request, kFloorReadBytes);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t written =
            ucnv_convert("windows-936", "UTF-8", buffer.data(), static_cast<int32_t>(buffer.size()),
                         document.data(), static_cast<int32_t>(document.size()), &status);
        if (reply.empty() || U_FAILURE(status)) {
            state.SkipWithError("the floor's receive or conversion failed");
            return;
        }
        benchmark::DoNotOptimize(written);
    }
}

void RegisterBenchmarks() {
    for (int type : kRecordTypes) {
        for (std::size_t size : {kSmallSize, kLargeSize}) {
            benchmark::RegisterBenchmark(LargeName(type, size).c_str(), InitParser2Large, type,
                                         size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2)
                ->Repetitions(3);
        }
    }
    for (bool chart : {true, false}) {
        for (std::size_t size : {kSmallSize, kLargeSize}) {
            benchmark::RegisterBenchmark(AsRecordName(chart, size).c_str(), InitParserAsRecord,
                                         chart, size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2)
                ->Repetitions(3);
        }
    }
    auto small = [](benchmark::internal::Benchmark* registered) {
        registered->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.2)->Repetitions(5);
    };
    for (SmallServer kind : {SmallServer::Epoll, SmallServer::ThreadPerConnection}) {
        const std::string suffix = SmallSuffix(kind);
        small(benchmark::RegisterBenchmark(("InitParser/small_record" + suffix).c_str(),
                                           InitParserSmall, kind));
        small(benchmark::RegisterBenchmark(("RawSocket/small_record" + suffix).c_str(),
                                           RawSocketSmall, false, kind));
        small(benchmark::RegisterBenchmark(("RawSocketWithBareXml/small_record" + suffix).c_str(),
                                           RawSocketSmall, true, kind));
    }
    auto large = [](benchmark::internal::Benchmark* registered) {
        registered->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5);
    };
    for (int framing : {kContentLength, kChunked, kUntilClose}) {
        large(benchmark::RegisterBenchmark(LargeRecordName(framing).c_str(), InitParserLargeRecord,
                                           framing));
    }
    large(benchmark::RegisterBenchmark("RawSocketWithBareParse/16MiB_record", RawLargeRecord));
    large(benchmark::RegisterBenchmark("RawReceiveAndConversion/16MiB_record",
                                       RawReceiveAndConversion));
}

// Medians of the repetitions, each pair from the same run. The goal is judged on the reply
// server that costs little; the thread-per-connection figures are printed once beside them so
// they compare with the figures taken before.
void PrintSmallRatios(const BestTimeReporter& times, SmallServer kind) {
    const std::string suffix = SmallSuffix(kind);
    const bool judged = kind == SmallServer::Epoll;
    const std::string server =
        judged ? ", epoll reply server" : ", thread-per-connection server (earlier figure)";
    const double library = times.Median("InitParser/small_record" + suffix);
    const double raw = times.Median("RawSocket/small_record" + suffix);
    PrintRatio("InitParser/small_record vs raw socket per call" + server, library / raw,
               judged ? kRawSocketGoal : 0,
               std::to_string(library * 1e6) + " us / " + std::to_string(raw * 1e6) + " us");
    const double bare = times.Median("RawSocketWithBareXml/small_record" + suffix);
    PrintRatio(
        "raw socket with the bare Xerces-C work of a call vs raw socket, small record" + server,
        bare / raw, 0);
    PrintRatio(
        "InitParser/small_record vs raw socket with the bare Xerces-C work of a call" + server,
        library / bare, 0);
}

void PrintTimeRatios(const BestTimeReporter& times) {
    for (int type : kRecordTypes) {
        const double small = times.Best(LargeName(type, kSmallSize));
        const double large = times.Best(LargeName(type, kLargeSize));
        PrintRatio("InitParser2/type" + TypeText(type) + " " + SizeName(kLargeSize) + "/" +
                       SizeName(kSmallSize),
                   large / small, kTimeGoal,
                   std::to_string(large * 1e3) + " ms / " + std::to_string(small * 1e3) + " ms");
    }
    for (std::size_t size : {kSmallSize, kLargeSize}) {
        const double chart = times.Best(LargeName(6, size));
        const double composite = times.Best(LargeName(0, size));
        const double day = times.Best(AsRecordName(true, size));
        const double base = times.Best(AsRecordName(false, size));
        const double goal = size == kLargeSize ? kRewriteGoal : 0;
        PrintRatio("InitParser2/type6 " + SizeName(size) + " vs InitParser of its day document",
                   chart / day, goal,
                   std::to_string(chart * 1e3) + " ms / " + std::to_string(day * 1e3) + " ms");
        PrintRatio("InitParser2/type0 " + SizeName(size) +
                       " vs InitParser of its day document and base record",
                   composite / (day + base), goal,
                   std::to_string(composite * 1e3) + " ms / " + std::to_string((day + base) * 1e3) +
                       " ms");
    }
    PrintSmallRatios(times, SmallServer::Epoll);
    PrintSmallRatios(times, SmallServer::ThreadPerConnection);
    const double lengthCall = times.Best(LargeRecordName(kContentLength));
    const double floor = times.Best("RawSocketWithBareParse/16MiB_record");
    PrintRatio("InitParser/16MiB_record, Content-Length vs 1024-byte raw receive + bare parse",
               lengthCall / floor, kLargeRecordGoal,
               std::to_string(lengthCall * 1e3) + " ms / " + std::to_string(floor * 1e3) + " ms");
    const double conversionFloor = times.Best("RawReceiveAndConversion/16MiB_record");
    PrintRatio(
        "InitParser/16MiB_record, Content-Length vs 256 KiB raw receive + one ICU "
        "conversion of its document to code page 936",
        lengthCall / conversionFloor, kRecordFloorGoal,
        std::to_string(lengthCall * 1e3) + " ms / " + std::to_string(conversionFloor * 1e3) +
            " ms");
    for (int framing : {kChunked, kUntilClose}) {
        const double call = times.Best(LargeRecordName(framing));
        PrintRatio(
            std::string("InitParser/16MiB_record, ") + kFramingNames[framing] +
                " vs Content-Length",
            call / lengthCall, kFramingGoal,
            std::to_string(call * 1e3) + " ms / " + std::to_string(lengthCall * 1e3) + " ms");
    }
}

double PeakGrowth(const LargeRecords& records, int type, const std::string& warmUpServer) {
    auto growth = emrclient::bench::MeasurePeakGrowth(records.service.ServerText(), TypeText(type),
                                                      records.BufferBytes(type), warmUpServer);
    return growth ? static_cast<double>(growth->growthBytes)
                  : std::numeric_limits<double>::quiet_NaN();
}

std::string GrowthDetail(double growth, double documents) {
    char detail[128];
    std::snprintf(detail, sizeof detail, "peak growth %.1f MiB for %.1f MiB of documents",
                  growth / kMiB, documents / kMiB);
    return detail;
}

// One call per fresh process, so the figure is that call's own peak. The goal is judged after
// a warm-up call on small records: what a first call pages in once (the libraries' code, the
// code-page tables, about 1.2 MiB here) does not grow with the documents. The first call's own
// figure is printed beside it.
void PrintPeakRatios() {
    const std::string warmUpServer = RecordsOf(kWarmUpSize).service.ServerText();
    for (int type : kRecordTypes) {
        for (std::size_t size : {kSmallSize, kLargeSize}) {
            const LargeRecords& records = RecordsOf(size);
            const double documents = static_cast<double>(records.DocumentBytes(type));
            const std::string name =
                "InitParser2/type" + TypeText(type) + " " + SizeName(size) + " peak/document";
            const double warm = PeakGrowth(records, type, warmUpServer);
            PrintRatio(name, warm / documents, kPeakGoal, GrowthDetail(warm, documents));
            const double first = PeakGrowth(records, type, std::string());
            PrintRatio(name + ", first call in the process", first / documents, 0,
                       GrowthDetail(first, documents));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults first, so the same flags on the command line win.
    std::vector<char*> arguments{argv[0]};
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(interleave);
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 2;
    }
    RegisterBenchmarks();
    BestTimeReporter times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    PrintTimeRatios(times);
    PrintPeakRatios();
    return 0;
}
