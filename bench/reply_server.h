// SPDX-License-Identifier: Apache-2.0
// A loopback reply server that costs little, so a benchmark's figure is the client's own: one
// thread, epoll, a reply prepared once. It answers every request with the same bytes as soon as
// the request is fully read (its headers and the body their Content-Length counts, or the last
// chunk of a chunked body) and closes the connection after the reply, as the record services
// do. A thread per connection would add a thread start, a join and two context switches to
// every call, which hides what the client itself costs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace emrclient::bench {

struct ReplyServerOptions {
    // The server stops by itself after this long, so a stuck benchmark still ends.
    std::chrono::seconds lifetime{300};
    // After handling events the loop polls without sleeping for this long before it waits, so
    // the next connection of a tight loop of calls finds it awake.
    std::chrono::microseconds busyPoll{50};
};

// Length of the request at the front of bytes once all of it has arrived: headers and the body
// their Content-Length counts (none without one), or up to the last chunk of a chunked body;
// 0 while more bytes are needed.
std::size_t CompleteRequestLength(const std::string& bytes);

// The listening socket and the epoll loop, run by whoever owns it: ReplyServer on a thread, or
// a program of its own (reply_server_main.cpp).
class ReplyLoop {
  public:
    // Binds 127.0.0.1 on a port the system picks; throws std::runtime_error when it cannot.
    ReplyLoop(std::string reply, ReplyServerOptions options);
    ~ReplyLoop();
    ReplyLoop(const ReplyLoop&) = delete;
    ReplyLoop& operator=(const ReplyLoop&) = delete;

    std::uint16_t port() const { return port_; }
    // The first complete request the loop read, so a raw client can replay a client's bytes;
    // empty before one arrived.
    std::string FirstRequest() const;
    // Serves until Stop() or the lifetime ends.
    void Run();
    // Safe from any thread and from a signal handler.
    void Stop();

  private:
    void CloseAll();
    void Keep(const std::string& request);

    std::string reply_;
    ReplyServerOptions options_;
    int listener_ = -1;
    int epoll_ = -1;
    int stop_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex firstMutex_;
    std::string first_;
};

// A ReplyLoop on its own thread, stopped and joined when this object ends.
class ReplyServer {
  public:
    explicit ReplyServer(std::string reply, ReplyServerOptions options = {});
    ~ReplyServer();
    ReplyServer(const ReplyServer&) = delete;
    ReplyServer& operator=(const ReplyServer&) = delete;

    std::string address() const { return "127.0.0.1"; }
    std::uint16_t port() const { return loop_.port(); }
    // "127.0.0.1:port", the server argument of the exports.
    std::string ServerText() const;
    std::string FirstRequest() const { return loop_.FirstRequest(); }

  private:
    ReplyLoop loop_;
    std::thread thread_;
};

}  // namespace emrclient::bench
