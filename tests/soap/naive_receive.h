// SPDX-License-Identifier: Apache-2.0
// The receive rule written the plain way: after every read, every search runs over the whole
// text received so far (interim blocks dropped, the final header block, its framing, the
// length from that block alone and nothing past it). Quadratic,
// for small inputs only; the incremental receive loop must give exactly its results, its
// exceptions and its reads.
#pragma once

#include <cctype>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "soap/chunked_body.h"
#include "soap/comm_exception.h"
#include "soap/interim_reply.h"
#include "soap/receive_loop.h"

namespace emrclient::testing {

inline constexpr std::size_t kNaiveMaxBytes =
    static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

[[noreturn]] inline void NaiveBadLength() {
    throw CCommException(u"获取Content-Length错误.");
}

// The body length the header lines in text announce, or nothing; throws on an unusable length
// and on two that differ.
inline std::optional<std::size_t> NaiveBodyLength(const std::string& text) {
    std::optional<std::size_t> announced;
    for (std::size_t name = text.find("Content-Length: "); name != std::string::npos;
         name = text.find("Content-Length: ", name + 1)) {
        if (name == 0) {
            return std::nullopt;
        }
        std::size_t value = name + 16;
        std::size_t lineEnd = text.find("\r\n", value);
        if (lineEnd == std::string::npos) {
            return announced;
        }
        std::size_t at = value;
        while (at < lineEnd && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        std::size_t number = 0;
        while (at < lineEnd && std::isdigit(static_cast<unsigned char>(text[at]))) {
            std::size_t digit = static_cast<std::size_t>(text[at] - '0');
            if (number > (kNaiveMaxBytes - digit) / 10) {
                NaiveBadLength();
            }
            number = number * 10 + digit;
            ++at;
        }
        if (number == 0 || (announced && *announced != number)) {
            NaiveBadLength();
        }
        announced = number;
    }
    return announced;
}

struct NaiveChunks {
    ChunkedBodyDecoder::Status status;
    std::string data;
};

// Decodes a whole chunked body from its first byte.
inline NaiveChunks NaiveDechunk(std::string_view body) {
    using Status = ChunkedBodyDecoder::Status;
    NaiveChunks result{Status::NeedMore, {}};
    std::size_t at = 0;
    for (;;) {
        std::size_t size = 0;
        std::size_t digits = 0;
        for (; at < body.size() && std::isxdigit(static_cast<unsigned char>(body[at])); ++at) {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(body[at])));
            std::size_t digit = static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'a' + 10);
            if (size > (kNaiveMaxBytes - digit) / 16) {
                result.status = Status::Malformed;
                return result;
            }
            size = size * 16 + digit;
            ++digits;
        }
        if (at == body.size()) {
            return result;
        }
        if (digits == 0) {
            result.status = Status::Malformed;
            return result;
        }
        std::size_t lineEnd = body.find('\n', at);
        if (lineEnd == std::string_view::npos) {
            return result;
        }
        at = lineEnd + 1;
        if (size == 0) {
            for (;;) {
                if (at >= body.size()) {
                    return result;
                }
                if (body[at] == '\n' ||
                    (body[at] == '\r' && at + 1 < body.size() && body[at + 1] == '\n')) {
                    result.status = Status::Complete;
                    return result;
                }
                if (body[at] == '\r' && at + 1 == body.size()) {
                    return result;
                }
                lineEnd = body.find('\n', at);
                if (lineEnd == std::string_view::npos) {
                    return result;
                }
                at = lineEnd + 1;
            }
        }
        std::size_t available = std::min(size, body.size() - at);
        result.data.append(body.substr(at, available));
        if (available < size) {
            return result;
        }
        at += size;
        if (at < body.size() && body[at] == '\r') {
            ++at;
        }
        if (at >= body.size()) {
            return result;
        }
        if (body[at] != '\n') {
            result.status = Status::Malformed;
            return result;
        }
        ++at;
    }
}

// The text from the final header block on: every complete interim (1xx) header block at the
// front of everything received is dropped.
inline std::string NaiveFinalReply(const std::string& received) {
    std::size_t start = 0;
    for (;;) {
        std::size_t blankLine = received.find("\r\n\r\n", start);
        if (blankLine == std::string::npos ||
            !HeaderBlockIsInterim(
                std::string_view(received).substr(start, blankLine + 2 - start))) {
            return received.substr(start);
        }
        start = blankLine + 4;
    }
}

[[noreturn]] inline void NaiveCut() {
    throw CCommException(u"解析SOAP XML错误.");
}

inline std::string NaiveReceive(ByteSource& source, std::size_t maxReplyBytes) {
    std::string received;
    std::string buffer(settings::kReceiveChunkBytes, '\0');
    for (;;) {
        std::size_t left = maxReplyBytes - received.size();
        std::ptrdiff_t count =
            source.Read(buffer.data(), left < buffer.size() ? left + 1 : buffer.size());
        bool ended = count <= 0;
        if (!ended) {
            received.append(buffer.data(), static_cast<std::size_t>(count));
        }
        std::string reply = NaiveFinalReply(received);
        std::size_t headerEnd = reply.find("\r\n\r\n");
        if (headerEnd != std::string::npos &&
            HeaderBlockDeclaresChunked(std::string_view(reply).substr(0, headerEnd + 2))) {
            NaiveChunks chunks = NaiveDechunk(std::string_view(reply).substr(headerEnd + 4));
            if (chunks.status != ChunkedBodyDecoder::Status::NeedMore) {
                return reply.substr(0, headerEnd + 4) + chunks.data;
            }
            if (ended) {
                NaiveCut();
            }
        } else if (headerEnd != std::string::npos) {
            // The length comes from the final header block alone, and the reply ends with it.
            std::optional<std::size_t> expected = NaiveBodyLength(reply.substr(0, headerEnd + 2));
            if (expected && *expected > kNaiveMaxBytes - (headerEnd + 4)) {
                NaiveBadLength();
            }
            if (expected && reply.size() >= headerEnd + 4 + *expected) {
                return reply.substr(0, headerEnd + 4 + *expected);
            }
            if (ended) {
                if (expected) {
                    NaiveCut();
                }
                return reply;
            }
        } else if (ended) {
            // Cut inside the header block: an unusable length in it still fails.
            NaiveBodyLength(reply);
            return reply;
        }
        if (received.size() > maxReplyBytes) {
            NaiveCut();
        }
    }
}

inline std::string NaiveReceive(ByteSource& source) {
    return NaiveReceive(source, settings::kMaxReplyBytes);
}

}  // namespace emrclient::testing
