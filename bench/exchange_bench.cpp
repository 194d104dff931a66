// SPDX-License-Identifier: Apache-2.0
// The receive loop and a whole web-service call, each side by side with a raw-socket client
// doing the same network work, in the same run:
// - ReceiveLoop/F/N: ReceiveReply over a socket reading a reply of N body bytes framed by
//   Content-Length (F=0), by the server closing (F=1) or chunked (F=2), against RawSocket/F/N,
//   which reads the same reply in 1024-byte pieces (the loop's reads are larger) into a string
//   and nothing more.
//   Goals: at most 1.2x the raw client, and 16 MiB within 20x the 1 MiB time. curl receiving
//   the same reply is printed beside them for reference. ReceiveLoopInMemory/F/N reads the
//   same replies from memory: the loop's own cost, without the socket's (context only).
// - Call: WebServiceClient::Call with a small reply, against RawCall, which connects, sends
//   the same request bytes, reads the same reply in 1024-byte pieces and closes. Goal: 1.3x.
//   RawCallWithBareXml is RawCall plus the Xerces-C work every call of this client makes, done
//   on the bare library: a request document of the same elements written by a fresh
//   DOMLSSerializer, and a fresh DOMLSParser parsing the reply's envelope. It shows how much of
//   the goal's margin the XML library alone takes; no goal of its own.
// - CallLogged: Call as an export makes it with the call log on (the call traced, the line
//   made and appended to a file), against Call: the log's cost on one call; no goal.
// - LargeCall: Call whose reply carries a 16 MiB return value, against the sum of
//   LargeRawCall (the same network work) and LargeBareParse (Xerces-C parsing the same
//   envelope bytes with a DOMLSParser), which no implementation on this parser avoids.
//   Goal: 1.2x.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <ace/Init_ACE.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bare_xml_call.h"
#include "document_generator.h"
#include "exports/call_log.h"
#include "ratio_report.h"
#include "soap/receive_loop.h"
#include "soap/testing/receive_reply.h"
#include "soap/web_service_client.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace {

using emrclient::testing::ScriptedServer;

enum Framing : int { kContentLength = 0, kUntilClose = 1, kChunked = 2 };
const char* const kFramingNames[] = {"Content-Length", "closed by server", "chunked"};
constexpr std::int64_t kSmall = 1 << 20;
constexpr std::int64_t kLarge = 16 << 20;
constexpr std::size_t kPiece = 1024;
const std::string kRequest = "GET /bench HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n\r\n";
const std::string kPath = "/wsORDO/wsORDO.dll?Handler=BaseEMRService";

ScriptedServer::Options ServerOptions() {
    ScriptedServer::Options options;
    options.lifetime = std::chrono::minutes(20);
    options.quietTime = std::chrono::milliseconds(2);
    return options;
}

struct Served {
    std::string reply;
    // What ReceiveReply gives for it.
    std::size_t receivedBytes;
    std::unique_ptr<ScriptedServer> server;
};

Served& ServedReply(int framing, std::int64_t bytes) {
    static std::map<std::pair<int, std::int64_t>, Served> served;
    auto key = std::make_pair(framing, bytes);
    auto found = served.find(key);
    if (found != served.end()) {
        return found->second;
    }
    using namespace emrclient::testing;
    std::string body = emrclient::bench::ReadingLines(static_cast<std::size_t>(bytes));
    Served entry;
    if (framing == kContentLength) {
        entry.reply = HttpResponse(body);
        entry.receivedBytes = entry.reply.size();
        entry.server = std::make_unique<ScriptedServer>(Answer(entry.reply), ServerOptions());
    } else if (framing == kUntilClose) {
        entry.reply = HttpResponseUntilClose(body);
        entry.receivedBytes = entry.reply.size();
        entry.server =
            std::make_unique<ScriptedServer>(AnswerThenClose(entry.reply), ServerOptions());
    } else {
        entry.reply = HttpChunkedResponse(body, {8192});
        entry.receivedBytes = entry.reply.find("\r\n\r\n") + 4 + body.size();
        entry.server = std::make_unique<ScriptedServer>(Answer(entry.reply), ServerOptions());
    }
    return served.emplace(key, std::move(entry)).first->second;
}

int Connect(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::abort();
    }
    return fd;
}

void SendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            std::perror("send");
            std::abort();
        }
        sent += static_cast<std::size_t>(count);
    }
}

class SocketSource final : public emrclient::ByteSource {
  public:
    explicit SocketSource(int fd) : fd_(fd) {}
    std::ptrdiff_t Read(char* buffer, std::size_t capacity) override {
        ssize_t count;
        do {
            count = ::recv(fd_, buffer, capacity, 0);
        } while (count < 0 && errno == EINTR);
        return count;
    }

  private:
    int fd_;
};

// Reads in 1024-byte pieces into a string until limit bytes have come or the server closes.
std::string RawReceive(int fd, std::size_t limit) {
    std::string text;
    char buffer[kPiece];
    while (text.size() < limit) {
        ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

void BM_ReceiveLoop(benchmark::State& state) {
    Served& served = ServedReply(static_cast<int>(state.range(0)), state.range(1));
    for (auto _ : state) {
        int fd = Connect(served.server->port());
        SendAll(fd, kRequest);
        SocketSource source(fd);
        const emrclient::ReplyBytes received = emrclient::testing::ReceiveReply(source);
        ::close(fd);
        if (received.size() != served.receivedBytes) {
            state.SkipWithError("reply not received whole");
            break;
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(served.reply.size()));
}

// The same replies from memory, in reads of the size the loop asks for: its own cost, without
// the socket's.
class MemorySource final : public emrclient::ByteSource {
  public:
    explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
    std::ptrdiff_t Read(char* buffer, std::size_t capacity) override {
        std::size_t count = std::min(capacity, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }

  private:
    const std::string& bytes_;
    std::size_t position_ = 0;
};

void BM_ReceiveLoopInMemory(benchmark::State& state) {
    Served& served = ServedReply(static_cast<int>(state.range(0)), state.range(1));
    for (auto _ : state) {
        MemorySource source(served.reply);
        const emrclient::ReplyBytes received = emrclient::testing::ReceiveReply(source);
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(served.reply.size()));
}

void BM_RawSocket(benchmark::State& state) {
    Served& served = ServedReply(static_cast<int>(state.range(0)), state.range(1));
    const std::size_t limit =
        state.range(0) == kUntilClose ? std::string::npos : served.reply.size();
    for (auto _ : state) {
        int fd = Connect(served.server->port());
        SendAll(fd, kRequest);
        std::string received = RawReceive(fd, limit);
        ::close(fd);
        if (received.size() != served.reply.size()) {
            state.SkipWithError("reply not received whole");
            break;
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(served.reply.size()));
}

struct CallSetup {
    std::string reply;
    std::string request;
    std::unique_ptr<ScriptedServer> server;
    emrclient::ParamMap params{{u"bstrResidenceNo", u"ZY2024000123"}, {u"lngType", u"6"}};
};

CallSetup MakeCall(const std::string& returnValue) {
    CallSetup made;
    made.reply =
        emrclient::testing::HttpResponse(emrclient::testing::SoapResponse("GetXml", returnValue));
    made.server =
        std::make_unique<ScriptedServer>(emrclient::testing::Answer(made.reply), ServerOptions());
    // The request bytes the client sends, for the raw client to send alike.
    std::string url = made.server->Url(kPath);
    emrclient::WebServiceClient client(std::u16string(url.begin(), url.end()), u"urn:wsORDO");
    client.Call(u"GetXml", made.params);
    made.server->WaitForRequests(1, std::chrono::seconds(10));
    made.request = made.server->Requests().at(0);
    return made;
}

CallSetup& Call() {
    static CallSetup setup = MakeCall("<root><intime>2024-03-01</intime></root>");
    return setup;
}

// A record document of 16 MiB as the return value, escaped in the envelope.
CallSetup& LargeCall() {
    static CallSetup setup =
        MakeCall(emrclient::bench::ReadingLines(static_cast<std::size_t>(kLarge)));
    return setup;
}

void RunCalls(benchmark::State& state, CallSetup& setup) {
    std::string url = setup.server->Url(kPath);
    emrclient::WebServiceClient client(std::u16string(url.begin(), url.end()), u"urn:wsORDO");
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.Call(u"GetXml", setup.params));
    }
}

void BM_Call(benchmark::State& state) {
    RunCalls(state, Call());
}

// Call as an export makes it with the call log on: the call traced, its line made and
// appended to a file in one write. The export's one read of the variable is not in it.
void BM_CallLogged(benchmark::State& state) {
    CallSetup& setup = Call();
    std::string url = setup.server->Url(kPath);
    emrclient::WebServiceClient client(std::u16string(url.begin(), url.end()), u"urn:wsORDO");
    char pattern[] = "/tmp/emrclient-bench-log-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) {
        state.SkipWithError("mkstemp");
        return;
    }
    ::close(fd);
    const std::u16string path(pattern, pattern + std::strlen(pattern));
    const char result[] = "<root/>";
    for (auto _ : state) {
        emrclient::CallLogEntry entry(
            emrclient::ExportCall::Fetch("InitParser", "6", nullptr, nullptr, "ZY2024000123"),
            path);
        benchmark::DoNotOptimize(client.Call(u"GetXml", setup.params, &entry.trace()));
        entry.Write(1, result);
    }
    ::unlink(pattern);
}
void BM_LargeCall(benchmark::State& state) {
    RunCalls(state, LargeCall());
}

// One raw-socket exchange of the call's request bytes; nothing when the send failed.
std::optional<std::string> RawCall(CallSetup& setup) {
    int fd = Connect(setup.server->port());
    iovec piece{setup.request.data(), setup.request.size()};
    if (::writev(fd, &piece, 1) != static_cast<ssize_t>(setup.request.size())) {
        ::close(fd);
        return std::nullopt;
    }
    std::string received = RawReceive(fd, setup.reply.size());
    ::close(fd);
    return received;
}

void RunRawCalls(benchmark::State& state, CallSetup& setup) {
    for (auto _ : state) {
        std::optional<std::string> received = RawCall(setup);
        if (!received) {
            state.SkipWithError("send");
            break;
        }
        benchmark::DoNotOptimize(received->data());
    }
}

void BM_RawCall(benchmark::State& state) {
    RunRawCalls(state, Call());
}

void BM_RawCallWithBareXml(benchmark::State& state) {
    CallSetup& setup = Call();
    const emrclient::bench::BareParameters parameters(setup.params.begin(), setup.params.end());
    for (auto _ : state) {
        benchmark::DoNotOptimize(emrclient::bench::BareWriteRequest(u"GetXml", parameters));
        std::optional<std::string> received = RawCall(setup);
        if (!received || !emrclient::bench::BareParseReply(*received)) {
            state.SkipWithError("send, or reply not parsed");
            break;
        }
    }
}

void BM_LargeRawCall(benchmark::State& state) {
    RunRawCalls(state, LargeCall());
}

// Xerces-C alone on the envelope of the large reply, as the reader cuts it.
void BM_LargeBareParse(benchmark::State& state) {
    const std::string& reply = LargeCall().reply;
    const std::size_t envelope = reply.find("<soap:Envelope");
    for (auto _ : state) {
        if (!emrclient::bench::BareParse(reply.data() + envelope, reply.size() - envelope)) {
            state.SkipWithError("the bare parse gave no document");
            break;
        }
    }
}

// Best wall time of a few runs of curl receiving the same reply; NaN without curl.
double CurlSeconds(std::uint16_t port) {
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        return std::nan("");
    }
    std::string command =
        "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/bench";
    double best = std::nan("");
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            return std::nan("");
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!(seconds >= best)) {
            best = seconds;
        }
    }
    return best;
}

std::string Key(const char* name, int framing, std::int64_t bytes) {
    return std::string(name) + "/" + std::to_string(framing) + "/" + std::to_string(bytes);
}

void Summary(const emrclient::bench::BestTimeReporter& reporter) {
    using emrclient::bench::PrintRatio;
    for (int framing : {kContentLength, kUntilClose, kChunked}) {
        for (std::int64_t bytes : {kSmall, kLarge}) {
            double loop = reporter.Best(Key("ReceiveLoop", framing, bytes));
            double raw = reporter.Best(Key("RawSocket", framing, bytes));
            std::string what = std::string("receive loop / raw socket, ") + kFramingNames[framing] +
                               ", " + std::to_string(bytes >> 20) + " MiB";
            PrintRatio(what, loop / raw, 1.2);
            double curl = CurlSeconds(ServedReply(framing, bytes).server->port());
            std::printf(
                "reference: curl -s -o /dev/null, %s, %lld MiB: %.2f ms "
                "(receive loop %.2f ms, raw socket %.2f ms)\n",
                kFramingNames[framing], static_cast<long long>(bytes >> 20), curl * 1e3, loop * 1e3,
                raw * 1e3);
        }
        PrintRatio(std::string("receive loop 16 MiB / 1 MiB, ") + kFramingNames[framing],
                   reporter.Best(Key("ReceiveLoop", framing, kLarge)) /
                       reporter.Best(Key("ReceiveLoop", framing, kSmall)),
                   20);
        PrintRatio(std::string("raw socket 16 MiB / 1 MiB, ") + kFramingNames[framing],
                   reporter.Best(Key("RawSocket", framing, kLarge)) /
                       reporter.Best(Key("RawSocket", framing, kSmall)),
                   0);
        // Context only: from memory, 1 MiB stays in the caches while 16 MiB means fresh pages
        // (faulted in, and copied as a string of unknown length grows), which on this kind of
        // machine costs more than the loop itself; the goal is on the socket figures above.
        PrintRatio(
            std::string("receive loop from memory 16 MiB / 1 MiB, ") + kFramingNames[framing],
            reporter.Best(Key("ReceiveLoopInMemory", framing, kLarge)) /
                reporter.Best(Key("ReceiveLoopInMemory", framing, kSmall)),
            0);
    }
    PrintRatio("Call / raw-socket call, small reply",
               reporter.Best("Call") / reporter.Best("RawCall"), 1.3);
    // The call log's cost on one call, for the README's claim that it is small; no goal.
    PrintRatio(
        "Call with the call log on / Call, small reply",
        reporter.Best("CallLogged") / reporter.Best("Call"), 0,
        std::to_string((reporter.Best("CallLogged") - reporter.Best("Call")) * 1e6) + " us more");
    PrintRatio(
        "raw-socket call with the bare Xerces-C work of a call / raw-socket call, small "
        "reply",
        reporter.Best("RawCallWithBareXml") / reporter.Best("RawCall"), 0);
    PrintRatio("Call / raw-socket call with the bare Xerces-C work of a call, small reply",
               reporter.Best("Call") / reporter.Best("RawCallWithBareXml"), 0);
    const double large = reporter.Best("LargeCall");
    const double floor = reporter.Best("LargeRawCall") + reporter.Best("LargeBareParse");
    PrintRatio("Call with a 16 MiB return value / (raw-socket call + bare parse)", large / floor,
               1.2, std::to_string(large * 1e3) + " ms / " + std::to_string(floor * 1e3) + " ms");
}

void ReceiveArguments(benchmark::internal::Benchmark* benchmark) {
    for (int framing : {kContentLength, kUntilClose, kChunked}) {
        for (std::int64_t bytes : {kSmall, kLarge}) {
            benchmark->Args({framing, bytes});
        }
    }
    benchmark->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ReceiveLoop)->Name("ReceiveLoop")->Apply(ReceiveArguments);
BENCHMARK(BM_RawSocket)->Name("RawSocket")->Apply(ReceiveArguments);
BENCHMARK(BM_ReceiveLoopInMemory)->Name("ReceiveLoopInMemory")->Apply(ReceiveArguments);
BENCHMARK(BM_Call)->Name("Call")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallLogged)->Name("CallLogged")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawCall)->Name("RawCall")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawCallWithBareXml)->Name("RawCallWithBareXml")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeCall)->Name("LargeCall")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRawCall)->Name("LargeRawCall")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeBareParse)->Name("LargeBareParse")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    xercesc::XMLPlatformUtils::Initialize();
    ACE::init();
    int status = emrclient::bench::RunBenchmarks(argc, argv, Summary);
    ACE::fini();
    xercesc::XMLPlatformUtils::Terminate();
    return status;
}
