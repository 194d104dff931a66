// SPDX-License-Identifier: Apache-2.0
#include "tls_probe.h"

#include <cerrno>

namespace emrclient::cli {

namespace {

// The stream's errno in words; a broken record has no system text of its own.
std::string StreamError(int error) {
    return error == EPROTO ? "a broken TLS record" : ErrorNumberText(error);
}

}  // namespace

TlsOutcome Handshake(const ProbeSocket& socket, const std::string& host, std::uint16_t port,
                     const platform::TlsSettings& settings, ProbeClock::time_point deadline) {
    TlsOutcome outcome;
    // A failure here is recorded in the facts like a failed handshake, so TlsVerdict can word it,
    // and the stream stays null.
    if (!socket.Block()) {
        outcome.facts.failure = platform::TlsFailure::HandshakeFailed;
        outcome.facts.detail = "the socket cannot be put in blocking mode";
        return outcome;
    }
    // The facts are filled in through the reference, apart from the returned stream, so they can
    // be reported even when the stream is null.
    outcome.stream =
        platform::TlsStream::Handshake(static_cast<platform::TlsSocket>(socket.native()), host,
                                       port, settings, deadline, outcome.facts,
                                       /*describeCertificate=*/true);
    return outcome;
}

std::string TlsVerdict(const platform::TlsHandshakeFacts& facts) {
    // Null words mean that no failure was recorded, which is what counts as verified here.
    const char* words = platform::TlsFailureWords(facts.failure);
    if (words == nullptr) {
        return "verified";
    }
    return facts.detail.empty() ? std::string(words) : std::string(words) + ": " + facts.detail;
}

ProbeStream::Sent TlsProbeStream::SendAll(const std::string& bytes, std::chrono::milliseconds,
                                          std::string& error) {
    // Cleared so that an errno left by an earlier call is not reported as this failure's cause. If
    // it is still 0 after a failed send, the general text is used.
    errno = 0;
    if (tls_.SendAll(bytes.data(), bytes.size())) {
        return Sent::kAll;
    }
    error = errno != 0 ? StreamError(errno) : "the TLS connection failed";
    return Sent::kFailed;
}

std::ptrdiff_t TlsProbeStream::WaitAndReceive(char* buffer, std::size_t size,
                                              std::chrono::milliseconds wait, std::string& error) {
    // An interrupted wait (EINTR) starts again with the full wait, so interruptions can lengthen
    // the total. A count of 0 goes to the caller as it is, and a time-out leaves error untouched.
    for (;;) {
        const std::ptrdiff_t count = tls_.ReceiveSome(buffer, size, wait);
        if (count >= 0) {
            return count;
        }
        if (errno == ETIME) {
            return kTimedOut;
        }
        if (errno != EINTR) {
            error = StreamError(errno);
            return kFailed;
        }
    }
}

}  // namespace emrclient::cli
