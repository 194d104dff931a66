// SPDX-License-Identifier: Apache-2.0
#include "reply_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace emrclient::bench {

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::size_t kReadBytes = 64 << 10;
constexpr int kMaxEvents = 64;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// The value of the first header line named name (with its colon), or nullopt-like npos.
std::string_view HeaderValue(std::string_view headers, std::string_view name) {
    for (std::size_t line = headers.find("\r\n"); line != std::string_view::npos;
         line = headers.find("\r\n", line + 2)) {
        std::string_view rest = headers.substr(line + 2);
        if (StartsWithNoCase(rest, name)) {
            rest.remove_prefix(name.size());
            return rest.substr(0, rest.find("\r\n"));
        }
    }
    return std::string_view();
}

// End of a chunked body that starts at from, or 0 while it is incomplete.
std::size_t ChunkedEnd(const std::string& bytes, std::size_t from) {
    for (std::size_t at = from;;) {
        std::size_t lineEnd = bytes.find("\r\n", at);
        if (lineEnd == std::string::npos) {
            return 0;
        }
        const std::size_t size = std::strtoull(bytes.c_str() + at, nullptr, 16);
        if (size == 0) {
            // Trailer lines, if any, end with a blank line; without them the blank line
            // follows the last chunk's line directly.
            if (bytes.compare(lineEnd, 4, kBlankLine) == 0) {
                return lineEnd + 4;
            }
            std::size_t end = bytes.find(kBlankLine, lineEnd);
            return end == std::string::npos ? 0 : end + 4;
        }
        at = lineEnd + 2 + size + 2;
        if (at > bytes.size()) {
            return 0;
        }
    }
}

void CloseQuietly(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("reply server: ") + what + ": " + std::strerror(errno));
}

// One accepted connection: the request read so far and how much of the reply has gone.
struct Connection {
    std::string request;
    std::size_t sent = 0;
    bool replying = false;
};

// The loop's per-run state; the loop object itself holds only what outlives a run.
class Session {
  public:
    using Keeper = std::function<void(const std::string&)>;

    // keepFirst receives the first complete request.
    Session(const std::string& reply, int listener, int epoll, Keeper keepFirst)
        : reply_(reply), listener_(listener), epoll_(epoll), keepFirst_(std::move(keepFirst)) {}
    ~Session() {
        for (const auto& [fd, connection] : connections_) {
            ::close(fd);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Accept() {
        for (;;) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
                ::close(fd);
                continue;
            }
            connections_.emplace(fd, Connection{});
        }
    }

    void Serve(int fd, std::uint32_t events) {
        auto found = connections_.find(fd);
        if (found == connections_.end()) {
            return;
        }
        Connection& connection = found->second;
        if (!connection.replying && !ReadRequest(fd, connection)) {
            Close(fd);
            return;
        }
        if (connection.replying && SendReply(fd, connection)) {
            Close(fd);
            return;
        }
        if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
            Close(fd);
        }
    }

  private:
    // False when the peer closed or failed before its request was complete.
    bool ReadRequest(int fd, Connection& connection) {
        char buffer[kReadBytes];
        for (;;) {
            ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count > 0) {
                connection.request.append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (std::size_t length = CompleteRequestLength(connection.request)) {
                connection.replying = true;
                if (keepFirst_) {
                    keepFirst_(connection.request.substr(0, length));
                    keepFirst_ = nullptr;
                }
                return true;
            }
            return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // True when the whole reply has gone (or cannot go); otherwise waits to write more.
    bool SendReply(int fd, Connection& connection) {
        while (connection.sent < reply_.size()) {
            ssize_t count = ::send(fd, reply_.data() + connection.sent,
                                   reply_.size() - connection.sent, MSG_NOSIGNAL);
            if (count > 0) {
                connection.sent += static_cast<std::size_t>(count);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                epoll_event event{};
                event.events = EPOLLOUT;
                event.data.fd = fd;
                return ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) != 0;
            } else {
                return true;
            }
        }
        return true;
    }

    void Close(int fd) {
        connections_.erase(fd);
        ::close(fd);
    }

    const std::string& reply_;
    int listener_;
    int epoll_;
    Keeper keepFirst_;
    std::unordered_map<int, Connection> connections_;
};

}  // namespace

std::size_t CompleteRequestLength(const std::string& bytes) {
    const std::size_t blank = bytes.find(kBlankLine);
    if (blank == std::string::npos) {
        return 0;
    }
    const std::size_t bodyStart = blank + kBlankLine.size();
    // The header block with its line break in front of every line, so each name follows CR LF.
    const std::string_view headers(bytes.data(), blank + 2);
    const std::string_view encoding = HeaderValue(headers, "transfer-encoding:");
    if (encoding.find("chunked") != std::string_view::npos) {
        return ChunkedEnd(bytes, bodyStart);
    }
    const std::string_view length = HeaderValue(headers, "content-length:");
    const std::size_t end =
        bodyStart + (length.empty() ? 0 : std::strtoull(std::string(length).c_str(), nullptr, 10));
    return bytes.size() >= end ? end : 0;
}

ReplyLoop::ReplyLoop(std::string reply, ReplyServerOptions options)
    : reply_(std::move(reply)), options_(options) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    stop_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (listener_ < 0 || epoll_ < 0 || stop_ < 0) {
        CloseAll();
        Fail("socket, epoll or eventfd");
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.fd = listener_;
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.fd = stop_;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listen) != 0 ||
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, stop_, &stop) != 0) {
        CloseAll();
        Fail("bind, listen or epoll_ctl");
    }
    port_ = ntohs(local.sin_port);
}

ReplyLoop::~ReplyLoop() {
    CloseAll();
}

void ReplyLoop::CloseAll() {
    CloseQuietly(listener_);
    CloseQuietly(epoll_);
    CloseQuietly(stop_);
    listener_ = epoll_ = stop_ = -1;
}

void ReplyLoop::Run() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + options_.lifetime;
    Session session(reply_, listener_, epoll_,
                    [this](const std::string& request) { Keep(request); });
    Clock::time_point spinUntil = Clock::now();
    epoll_event events[kMaxEvents];
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return;
        }
        const bool spinning = now < spinUntil;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        const int count = ::epoll_wait(epoll_, events, kMaxEvents,
                                       spinning ? 0 : static_cast<int>(left.count()) + 1);
        if (count < 0 && errno != EINTR) {
            return;
        }
        for (int index = 0; index < count; ++index) {
            const int fd = events[index].data.fd;
            if (fd == stop_) {
                return;
            }
            if (fd == listener_) {
                session.Accept();
            } else {
                session.Serve(fd, events[index].events);
            }
        }
        if (count > 0) {
            spinUntil = Clock::now() + options_.busyPoll;
        }
    }
}

void ReplyLoop::Keep(const std::string& request) {
    std::lock_guard<std::mutex> lock(firstMutex_);
    first_ = request;
}

std::string ReplyLoop::FirstRequest() const {
    std::lock_guard<std::mutex> lock(firstMutex_);
    return first_;
}

void ReplyLoop::Stop() {
    const std::uint64_t one = 1;
    // Only write(2): this runs in signal handlers too.
    [[maybe_unused]] ssize_t written = ::write(stop_, &one, sizeof one);
}

ReplyServer::ReplyServer(std::string reply, ReplyServerOptions options)
    : loop_(std::move(reply), options), thread_([this] { loop_.Run(); }) {}

ReplyServer::~ReplyServer() {
    loop_.Stop();
    thread_.join();
}

std::string ReplyServer::ServerText() const {
    return address() + ":" + std::to_string(port());
}

}  // namespace emrclient::bench
