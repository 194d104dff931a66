// SPDX-License-Identifier: Apache-2.0
#include "reply_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using emrclient::bench::CompleteRequestLength;
using emrclient::bench::ReplyServer;

// Checks the bench reply server over real loopback sockets. CompleteRequestLength is tried first
// on its own, with request texts cut at different places. The ReplyServer tests then start a
// server with a fixed reply and drive it with Client, a plain blocking socket that can send a
// request in pieces and read until the server closes. This header block, announcing a body of 5
// bytes, starts each request sent to the server, so a test decides when a request is whole by when
// it sends those 5 bytes.
const std::string kHeaders = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\n";

TEST(CompleteRequestLength, CountsTheBodyItsHeadersAnnounce) {
    struct Case {
        std::string bytes;
        std::size_t length;
    };
    const std::string chunked = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string lowerCase = "POST / HTTP/1.1\r\ncontent-length:  2\r\n\r\nab";
    const std::string noBody = "POST / HTTP/1.1\r\nHost: x\r\n\r\n";
    // The end of a chunked body is the zero chunk plus an empty line; the trailer variant puts a
    // header line between the two.
    const std::string lastChunk = chunked + "3\r\nabc\r\n0\r\n\r\n";
    const std::string trailer = chunked + "3\r\nabc\r\n0\r\nX-Trailer: 1\r\n\r\n";
    // A length of 0 means the request is not whole yet. Otherwise it is the length of the first
    // request alone: with "abcdefg" after headers that announce 5, the last two bytes are not
    // counted.
    const std::vector<Case> cases = {
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n", 0},
        {kHeaders, 0},
        {kHeaders + "abcd", 0},
        {kHeaders + "abcde", kHeaders.size() + 5},
        {kHeaders + "abcdefg", kHeaders.size() + 5},
        {lowerCase, lowerCase.size()},
        {noBody, noBody.size()},
        {chunked + "3\r\nabc\r\n", 0},
        {chunked + "3\r\nabc\r\n0\r\n", 0},
        {lastChunk, lastChunk.size()},
        {lastChunk + "next", lastChunk.size()},
        {trailer, trailer.size()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompleteRequestLength(c.bytes), c.length) << c.bytes;
    }
}

// Owns one connected socket and closes it when it goes out of scope, which the tests use to hang
// up. It cannot be copied, because two owners would close the same descriptor twice.
class Client {
  public:
    explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The result is kept for connected(), since a fatal gtest assertion cannot be used in a
        // constructor.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
        // Sends small pieces at once; otherwise the second piece of a split request could wait
        // until the first is acknowledged.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    void Send(const std::string& bytes) const {
        // MSG_NOSIGNAL turns a write to a closed connection into a failed assertion instead of a
        // SIGPIPE that ends the test program. The assertion leaves only Send; the calling test
        // goes on.
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Whether bytes arrive (or the server closes) within the time.
    bool Readable(std::chrono::milliseconds within) const {
        pollfd wait{fd_, POLLIN, 0};
        return ::poll(&wait, 1, static_cast<int>(within.count())) == 1;
    }
    // Everything until the server closes.
    std::string ReadAll() const {
        std::string bytes;
        char buffer[4096];
        // Ends on 0, the server's close, and on an error alike, so a broken connection shows as a
        // text that is too short.
        for (ssize_t count; (count = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }

  private:
    int fd_;
    bool connected_ = false;
};

// A reply larger than a socket buffer takes several writes, and every byte must arrive.
std::string LargeReply() {
    std::string body;
    // Grows the body to at least 3 MiB (3145728 bytes). The line numbers make each line different,
    // so a lost or swapped piece shows in the comparison.
    for (int line = 0; body.size() < (3u << 20); ++line) {
        body += "<line n=\"" + std::to_string(line) + "\">text</line>\n";
    }
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(ReplyServer, AnswersTheWholeRequestWithTheExactBytesAndCloses) {
    for (const std::string& reply :
         {std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), LargeReply()}) {
        ReplyServer server(reply);
        Client client(server.port());
        ASSERT_TRUE(client.connected());
        client.Send(kHeaders + "ab");
        // No answer while the body is incomplete.
        EXPECT_FALSE(client.Readable(std::chrono::milliseconds(100)));
        client.Send("cde");
        EXPECT_EQ(client.ReadAll(), reply);
        EXPECT_EQ(server.FirstRequest(), kHeaders + "abcde");
    }
}

TEST(ReplyServer, AnswersEveryConnectionOfALoopAndConnectionsInParallel) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ReplyServer server(reply);
    for (int call = 0; call < 200; ++call) {
        Client client(server.port());
        client.Send(kHeaders + "abcde");
        ASSERT_EQ(client.ReadAll(), reply) << call;
    }
    // Two open at once: the second is answered while the first still waits for its body.
    Client waiting(server.port());
    waiting.Send(kHeaders);
    Client other(server.port());
    other.Send(kHeaders + "abcde");
    // The first connection gets its body only after this read, so a server that handled one
    // connection at a time would leave the test waiting here.
    EXPECT_EQ(other.ReadAll(), reply);
    waiting.Send("abcde");
    EXPECT_EQ(waiting.ReadAll(), reply);
}

TEST(ReplyServer, ClosesAConnectionWhosePeerLeavesEarlyAndServesTheNext) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ReplyServer server(reply);
    {
        Client leaving(server.port());
        // The scope ends with all 5 body bytes still owed, which closes the socket in the middle
        // of a request.
        leaving.Send(kHeaders);
    }
    Client client(server.port());
    client.Send(kHeaders + "abcde");
    EXPECT_EQ(client.ReadAll(), reply);
}

TEST(ReplyServer, StopsByItselfAfterItsLifetime) {
    emrclient::bench::ReplyServerOptions options;
    options.lifetime = std::chrono::seconds(1);
    ReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", options);
    Client waiting(server.port());
    waiting.Send(kHeaders);
    // The loop's end closes the connection it still holds.
    EXPECT_TRUE(waiting.Readable(std::chrono::seconds(5)));
    // Nothing but the close arrives, because the request never became whole.
    EXPECT_EQ(waiting.ReadAll(), "");
}

}  // namespace
