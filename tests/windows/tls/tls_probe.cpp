// SPDX-License-Identifier: Apache-2.0
// A standalone Windows program that drives the SChannel TLS stream (src/platform/windows/tls_*)
// against a server on the loopback, for trying it under Wine before the connection tests run it
// through the DLL. It connects, handshakes, optionally sends a request and reads the reply, and
// prints what the handshake found, one "key=value" line per handshake.
//
//   tls_probe <host> <port> [--ca FILE] [--pin PIN]... [--deadline-ms N] [--describe]
//             [--request TEXT | --post-bytes N] [--read-timeout-ms N] [--repeat N] [--forget]
//             [--print-reply]
//
// host is what the stream is told (sent as SNI, matched against the certificate); the socket
// connects to 127.0.0.1 whatever it is. --forget calls ForgetTlsSessions between repetitions,
// as the library's stop does.
#include <winsock2.h>

#include <windows.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/tls_stream.h"

namespace {

using emrclient::platform::TlsFailureWords;
using emrclient::platform::TlsHandshakeFacts;
using emrclient::platform::TlsSettings;
using emrclient::platform::TlsStream;

struct Options {
    std::string host;
    int port = 0;
    TlsSettings settings;
    int deadlineMs = 5000;
    bool describe = false;
    std::string request;
    int readTimeoutMs = -1;
    int repeat = 1;
    bool forget = false;
    bool printReply = false;
};

// A POST of size bytes, longer than a command line may be.
std::string PostOf(int size) {
    return "POST / HTTP/1.0\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" +
           std::string(static_cast<std::size_t>(size), 'x');
}

emrclient::WideString Wide(const char* text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(units > 0 ? units : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], units);
    wide.resize(wcslen(wide.c_str()));
    return emrclient::WideString(wide.begin(), wide.end());
}

// "\r\n" in a request written on the command line.
std::string Unescape(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        if (c[0] == '\\' && c[1] == 'r') {
            out += '\r';
            ++c;
        } else if (c[0] == '\\' && c[1] == 'n') {
            out += '\n';
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

bool Parse(int argc, char** argv, Options& options) {
    if (argc < 3) {
        return false;
    }
    options.host = argv[1];
    options.port = std::atoi(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--describe") {
            options.describe = true;
        } else if (option == "--forget") {
            options.forget = true;
        } else if (option == "--print-reply") {
            options.printReply = true;
        } else if (value == nullptr) {
            return false;
        } else if (option == "--ca") {
            options.settings.caFile = Wide(value);
            ++i;
        } else if (option == "--pin") {
            options.settings.pins.emplace_back(value);
            ++i;
        } else if (option == "--deadline-ms") {
            options.deadlineMs = std::atoi(value);
            ++i;
        } else if (option == "--request") {
            options.request = Unescape(value);
            ++i;
        } else if (option == "--post-bytes") {
            options.request = PostOf(std::atoi(value));
            ++i;
        } else if (option == "--read-timeout-ms") {
            options.readTimeoutMs = std::atoi(value);
            ++i;
        } else if (option == "--repeat") {
            options.repeat = std::atoi(value);
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

SOCKET Connect(int port) {
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket == INVALID_SOCKET ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::printf("connect failed: %d\n", WSAGetLastError());
        std::exit(2);
    }
    return socket;
}

void PrintFacts(const TlsHandshakeFacts& facts) {
    const char* words = TlsFailureWords(facts.failure);
    std::printf("failure=%s protocol=%s cipher=%s resumed=%d duration_us=%lld detail=%s\n",
                words != nullptr ? words : "none", facts.protocol.c_str(), facts.cipher.c_str(),
                facts.resumed ? 1 : 0, static_cast<long long>(facts.duration.count()),
                facts.detail.c_str());
    if (facts.certificate) {
        std::printf("subject=%s\nissuer=%s\nnotBefore=%s\nnotAfter=%s\npin=%s\n",
                    facts.certificate->subject.c_str(), facts.certificate->issuer.c_str(),
                    facts.certificate->notBefore.c_str(), facts.certificate->notAfter.c_str(),
                    facts.certificate->pin.c_str());
    }
}

// Reads until the end, the first error or the time-out; prints what came.
void ReadReply(TlsStream& tls, const Options& options) {
    std::optional<std::chrono::milliseconds> timeout;
    if (options.readTimeoutMs >= 0) {
        timeout = std::chrono::milliseconds(options.readTimeoutMs);
    }
    std::string reply;
    char buffer[4096];
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const std::ptrdiff_t count = tls.ReceiveSome(buffer, sizeof buffer, timeout);
        if (count > 0) {
            reply.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        std::printf("reply_bytes=%u end=%s errno=%d after_ms=%lld\n",
                    static_cast<unsigned>(reply.size()), count == 0 ? "eof" : "error",
                    count == 0 ? 0 : errno, ms);
        break;
    }
    const std::size_t line = reply.find('\n');
    std::printf("reply_first_line=%s\n", reply.substr(0, line).c_str());
    if (options.printReply) {
        std::printf("%s\n", reply.c_str());
    }
}

void RunOnce(const Options& options) {
    const SOCKET socket = Connect(options.port);
    TlsHandshakeFacts facts;
    std::unique_ptr<TlsStream> tls = TlsStream::Handshake(
        static_cast<emrclient::platform::TlsSocket>(socket), options.host,
        static_cast<std::uint16_t>(options.port), options.settings,
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.deadlineMs), facts,
        options.describe);
    PrintFacts(facts);
    if (tls && !options.request.empty()) {
        const bool sent = tls->SendAll(options.request.data(), options.request.size());
        std::printf("sent=%d\n", sent ? 1 : 0);
        if (sent) {
            ReadReply(*tls, options);
        }
    }
    tls.reset();
    ::closesocket(socket);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::printf("usage: tls_probe <host> <port> [options]\n");
        return 2;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    for (int i = 0; i < options.repeat; ++i) {
        RunOnce(options);
        if (options.forget) {
            emrclient::platform::ForgetTlsSessions();
        }
    }
    std::fflush(stdout);
    WSACleanup();
    return 0;
}
