// SPDX-License-Identifier: Apache-2.0
#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

namespace emrclient::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Plays scripted byte exchanges over loopback TCP. A ConnectionScript collects steps and an
// ending; State owns the listening socket, an accept thread and a thread per live connection,
// which reads the request, records it, runs the steps and then applies the ending. The threads
// publish their records under mutex_ and signal changed_, on which the waiting calls of the tests
// sleep. Stopping sets stopped_ and writes to a pipe that is polled along with each socket, so
// blocked threads wake at once. ScriptedServer itself just forwards to State.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    // The source is left with -1, so the descriptor is closed by one owner and not twice.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            // Closes the descriptor held so far before taking over the other; the self check above
            // keeps an object from closing what it is about to keep.
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    // Can be called early and repeatedly, because -1 marks the object as empty and the destructor
    // then does nothing.
    void Reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_;
};

// The message is taken from errno, so call this directly after the system call that failed.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("ScriptedServer: " + what + ": " + std::strerror(errno));
}

// Quiet is an ordinary result that callers interpret for themselves; Stop tells the thread to give
// up and unwind.
enum class Wait { Ready, Quiet, Stop };

// Takes the first Content-Length line that has something after the colon, in whatever letter case.
// Without one the result is 0, which makes ReadRequest treat the request as having no body.
std::size_t ContentLengthOf(std::string_view headerBlock) {
    constexpr std::string_view kName = "content-length:";
    std::size_t lineStart = 0;
    while (lineStart < headerBlock.size()) {
        std::size_t lineEnd = headerBlock.find("\r\n", lineStart);
        // If no line end is found, the count is a huge number and substr cuts it down to the rest
        // of the block.
        std::string_view line = headerBlock.substr(lineStart, lineEnd - lineStart);
        // The length check comes first because std::equal reads as many characters from line as
        // kName has.
        if (line.size() > kName.size() &&
            std::equal(kName.begin(), kName.end(), line.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            std::size_t value = 0;
            // For " 12" the blank is skipped, 1 is stored and then 1 * 10 + 2 gives 12. The first
            // character that is neither digit nor blank ends the number.
            for (char c : line.substr(kName.size())) {
                if (c >= '0' && c <= '9') {
                    value = value * 10 + static_cast<std::size_t>(c - '0');
                } else if (c != ' ' && c != '\t') {
                    break;
                }
            }
            return value;
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        lineStart = lineEnd + 2;
    }
    return 0;
}

}  // namespace

// ConnectionScript ----------------------------------------------------------------------------

ConnectionScript& ConnectionScript::SkipRequest() {
    readsRequest_ = false;
    return *this;
}

// Nothing is sent here: the builder methods append to steps_, and a connection thread carries the
// steps out in the order of the calls.
ConnectionScript& ConnectionScript::Send(std::string bytes) {
    steps_.push_back(Step{Step::Kind::Send, std::move(bytes), {}, {}});
    return *this;
}

ConnectionScript& ConnectionScript::SendInPieces(const std::string& bytes,
                                                 const std::vector<std::size_t>& cuts,
                                                 std::chrono::milliseconds pause) {
    std::size_t start = 0;
    for (std::size_t cut : cuts) {
        // Cuts past the end are pulled back to it, and cuts that do not advance are skipped. Ten
        // bytes with cuts {3, 3, 20} give pieces of 3 and 7 bytes, each followed by a pause, and
        // then an empty final piece.
        cut = std::min(cut, bytes.size());
        if (cut <= start) {
            continue;
        }
        Send(bytes.substr(start, cut - start));
        Pause(pause);
        start = cut;
    }
    // May append an empty Send, which SendAll completes without touching the socket.
    return Send(bytes.substr(start));
}

ConnectionScript& ConnectionScript::SendEndlessly(std::string bytes) {
    steps_.push_back(Step{Step::Kind::SendEndlessly, std::move(bytes), {}, {}});
    return *this;
}

ConnectionScript& ConnectionScript::Pause(std::chrono::milliseconds pause) {
    steps_.push_back(Step{Step::Kind::Pause, {}, pause, {}});
    return *this;
}

ConnectionScript& ConnectionScript::Respond(Responder responder) {
    steps_.push_back(Step{Step::Kind::Respond, {}, {}, std::move(responder)});
    return *this;
}

ConnectionScript& ConnectionScript::ShutdownWrite() {
    steps_.push_back(Step{Step::Kind::ShutdownWrite, {}, {}, {}});
    return *this;
}

// Sets the ending and adds no step, so its place in the chain does not matter; of several Close
// and Reset calls the last one wins.
ConnectionScript& ConnectionScript::Close() {
    ending_ = Ending::Close;
    return *this;
}

ConnectionScript& ConnectionScript::Reset() {
    ending_ = Ending::Reset;
    return *this;
}

ConnectionScript Answer(std::string reply) {
    // Send returns a reference to the temporary script, so the return value is copied from it
    // before the temporary is destroyed.
    return ConnectionScript().Send(std::move(reply));
}

ConnectionScript AnswerThenClose(std::string reply) {
    return ConnectionScript().Send(std::move(reply)).Close();
}

ConnectionScript AnswerInPieces(const std::string& reply, const std::vector<std::size_t>& cuts,
                                std::chrono::milliseconds pause) {
    return ConnectionScript().SendInPieces(reply, cuts, pause);
}

ConnectionScript AnswerCutOff(const std::string& reply, std::size_t keptBytes) {
    // A keptBytes beyond the size of reply sends all of it, since substr limits the count.
    return ConnectionScript().Send(reply.substr(0, keptBytes)).Close();
}

ConnectionScript AnswerEndlessly(std::string head, std::string pattern) {
    return ConnectionScript().Send(std::move(head)).SendEndlessly(std::move(pattern));
}

ConnectionScript AnswerWith(ConnectionScript::Responder responder) {
    return ConnectionScript().Respond(std::move(responder));
}

ConnectionScript AcceptThenClose() {
    // Without SkipRequest the connection would stay open until a request had arrived or the quiet
    // time had passed.
    return ConnectionScript().SkipRequest().Close();
}

ConnectionScript NeverAnswer() {
    // No steps and the default ending Hold: after reading the request the thread goes straight to
    // Drain.
    return ConnectionScript();
}

// ScriptedServer::State -----------------------------------------------------------------------

class ScriptedServer::State {
  public:
    // The lifetime runs from construction, not from the first connection. deadline_ reads
    // options_, so options_ must stay declared before it.
    State(std::vector<ConnectionScript> scripts, Options options)
        : options_(std::move(options)),
          scripts_(std::move(scripts)),
          deadline_(Clock::now() + options_.lifetime) {
        // AcceptLoop computes scripts_.size() - 1, which would wrap around for an empty list.
        if (scripts_.empty()) {
            throw std::invalid_argument("ScriptedServer: no script");
        }
        // The order matters. The accept thread polls the pipe and the listener, so both must exist
        // before it starts. Starting it last also means that an exception from the earlier steps
        // leaves no running thread behind, and port_ is known when the constructor returns.
        OpenWakePipe();
        Listen();
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~State() { Stop(); }

    void Stop() {
        // Held for the whole call: a second caller waits until the first has joined everything,
        // then finds nothing left to join.
        std::lock_guard<std::mutex> stopLock(stopMutex_);
        if (!stopped_.exchange(true)) {
            char byte = 1;
            // Never read: from now on every wait of every thread sees the pipe readable.
            (void)!::write(wakeWrite_.get(), &byte, 1);
        }
        // Joined before the connections are collected, because the accept thread could otherwise
        // add another one after the swap.
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        std::vector<Connection> connections;
        {
            // The lock is held for the swap alone. Connection threads need mutex_ to record their
            // results, so joining them under it would deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            connections.swap(connections_);
        }
        for (Connection& connection : connections) {
            connection.thread.join();
        }
        // Closed after the accept thread has ended, so the descriptor number cannot be reused
        // while that thread still polls it.
        listener_.Reset();
    }

    const std::string& address() const { return options_.address; }
    std::uint16_t port() const { return port_; }

    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy made under the lock, because connection threads may still be changing the
        // entries.
        return requests_;
    }

    std::size_t ConnectionCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        // An entry is added on accept, so connections whose request is still being read count too.
        return requests_.size();
    }

    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(mutex_);
        // Compares requestsDone_ and not the size of requests_, which grows before anything is
        // read. With parallel clients, a count of 1 may be met by connection 1 while connection 0
        // is still reading.
        return changed_.wait_for(lock, timeout, [&] { return requestsDone_ >= count; });
    }

    bool WaitForClientClose(std::size_t index, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(mutex_);
        // An index that has not been accepted yet is simply waited for.
        return changed_.wait_for(
            lock, timeout, [&] { return index < clientClosed_.size() && clientClosed_[index]; });
    }

  private:
    void OpenWakePipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            Fail("pipe");
        }
        wakeRead_ = Descriptor(fds[0]);
        wakeWrite_ = Descriptor(fds[1]);
    }

    void Listen() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(options_.port);
        if (::inet_pton(AF_INET, options_.address.c_str(), &address.sin_addr) != 1 ||
            (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
            throw std::invalid_argument("ScriptedServer: not a loopback address: " +
                                        options_.address);
        }
        listener_ = Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (listener_.get() < 0) {
            Fail("socket");
        }
        if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            Fail("bind " + options_.address + ":" + std::to_string(options_.port));
        }
        if (::listen(listener_.get(), 128) != 0) {
            Fail("listen");
        }
        // Asks the kernel for the bound port, which is how port_ gets its value when the options
        // ask for port 0.
        socklen_t length = sizeof address;
        if (::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            Fail("getsockname");
        }
        port_ = ntohs(address.sin_port);
    }

    // Waits until fd is ready for events, timeout passes (Quiet), or the server stops or its
    // lifetime ends (Stop).
    Wait WaitFor(int fd, short events, std::chrono::milliseconds timeout) const {
        // With 200 ms of lifetime left and a timeout of 500 ms, the wait ends at deadline_. The
        // loop tests for Stop before Quiet, so that case is reported as Stop.
        Clock::time_point until = std::min(deadline_, Clock::now() + timeout);
        for (;;) {
            Clock::time_point now = Clock::now();
            if (stopped_ || now >= deadline_) {
                return Wait::Stop;
            }
            if (now >= until) {
                return Wait::Quiet;
            }
            // The cast drops fractions of a millisecond. Without the extra one, the last 0.4 ms
            // would poll with timeout 0 and spin.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now) +
                        std::chrono::milliseconds(1);
            pollfd fds[2] = {{wakeRead_.get(), POLLIN, 0}, {fd, events, 0}};
            // With a negative fd just the pipe is polled, which makes this a sleep that Stop can
            // interrupt.
            nfds_t count = fd >= 0 ? 2 : 1;
            int ready = ::poll(fds, count, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) {
                return Wait::Stop;
            }
            // Tested before fd, so a stop wins over data that is ready at the same time.
            if (fds[0].revents != 0) {
                return Wait::Stop;
            }
            // Error and hang-up flags also count as Ready; the recv or send that follows then
            // finds out what happened.
            if (count == 2 && fds[1].revents != 0) {
                return Wait::Ready;
            }
        }
    }

    void AcceptLoop() {
        for (;;) {
            if (WaitFor(listener_.get(), POLLIN, options_.lifetime) != Wait::Ready) {
                return;
            }
            Descriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            // Accepting can fail, for instance because the client has already gone; the loop goes
            // back to waiting.
            if (connection.get() < 0) {
                continue;
            }
            int on = 1;
            ::setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // Held until the connection is fully registered. The new thread needs this lock before
            // it writes its record, so it cannot get ahead of the bookkeeping here.
            std::lock_guard<std::mutex> lock(mutex_);
            JoinFinishedConnections();
            std::size_t index = requests_.size();
            requests_.emplace_back();
            clientClosed_.push_back(false);
            // With two scripts, connection 5 gets min(5, 1), the last one. The thread keeps a
            // reference, so scripts_ must not change after construction.
            const ConnectionScript& script = scripts_[std::min(index, scripts_.size() - 1)];
            // Shared by the thread and its Connection entry, so the flag stays valid when entries
            // are moved within the vector.
            auto finished = std::make_shared<std::atomic<bool>>(false);
            auto fd = std::make_shared<Descriptor>(std::move(connection));
            connections_.push_back(Connection{std::thread([this, index, &script, fd, finished] {
                                                  Serve(fd->get(), script, index);
                                                  // This close carries out the Close and Reset
                                                  // endings. It comes before the finished flag, so a
                                                  // thread that is reported as finished has released
                                                  // its socket.
                                                  fd->Reset();
                                                  *finished = true;
                                              }),
                                              finished});
        }
    }

    // A server that takes many connections (a benchmark) must not keep a thread for each.
    void JoinFinishedConnections() {
        // Runs with mutex_ held by AcceptLoop. Joining here is possible because a thread sets its
        // flag as its last act, when it no longer needs the lock; unfinished threads are moved to
        // the front and left alone.
        auto finished = std::partition(connections_.begin(), connections_.end(),
                                       [](const Connection& c) { return !*c.finished; });
        for (auto it = finished; it != connections_.end(); ++it) {
            it->thread.join();
        }
        // The threads must be joined by now, as destroying a joinable std::thread terminates the
        // process.
        connections_.erase(finished, connections_.end());
    }

    void Serve(int fd, const ConnectionScript& script, std::size_t index) {
        // The request record is complete (or skipped) before the script runs.
        std::string request;
        if (script.readsRequest()) {
            request = ReadRequest(fd, index);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Copied, because the steps below still use the local request without the lock. A
            // skipped request is recorded as an empty string, and a responder gets that same empty
            // string.
            requests_[index] = request;
            ++requestsDone_;
        }
        // Signalled before the steps run, so WaitForRequests can return before the reply has been
        // sent.
        changed_.notify_all();
        // After false the ending is skipped, and the caller closes the socket in the plain way.
        if (!RunSteps(fd, script, request)) {
            return;
        }
        switch (script.ending()) {
            case ConnectionScript::Ending::Hold:
                Drain(fd, index);
                break;
            case ConnectionScript::Ending::Reset: {
                // Lingering on with a time of 0 makes the later close send a reset instead of a
                // FIN. The option does nothing until that close.
                linger immediate{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
                break;
            }
            case ConnectionScript::Ending::Close:
                break;
        }
    }

    bool RunSteps(int fd, const ConnectionScript& script, const std::string& request) {
        for (const ConnectionScript::Step& step : script.steps()) {
            switch (step.kind) {
                case ConnectionScript::Step::Kind::Send:
                    if (!SendAll(fd, step.bytes)) {
                        return false;
                    }
                    break;
                case ConnectionScript::Step::Kind::Pause:
                    // Quiet is the normal outcome here. The socket is not watched, so a client
                    // closing during the pause goes unnoticed until a later step or the ending.
                    if (WaitFor(-1, 0, step.pause) == Wait::Stop) {
                        return false;
                    }
                    break;
                case ConnectionScript::Step::Kind::SendEndlessly:
                    // Ends when a send fails (the client closed) or the server stops.
                    while (!stopped_ && Clock::now() < deadline_ && SendAll(fd, step.bytes)) {
                    }
                    // Reports false even when the client closed as expected, which is what keeps
                    // later steps and the ending from running.
                    return false;
                case ConnectionScript::Step::Kind::ShutdownWrite:
                    ::shutdown(fd, SHUT_WR);
                    break;
                case ConnectionScript::Step::Kind::Respond: {
                    std::string reply;
                    // An exception leaving a thread function would terminate the whole test
                    // process; instead the connection is closed without this reply.
                    try {
                        reply = step.responder(request);
                    } catch (...) {
                        return false;
                    }
                    if (!SendAll(fd, reply)) {
                        return false;
                    }
                    break;
                }
            }
        }
        return true;
    }

    enum class Read { Data, Quiet, Closed, Stop };

    // Reads more bytes into data, waiting at most timeout for them.
    Read ReadMore(int fd, std::string& data, std::chrono::milliseconds timeout) const {
        Wait wait = WaitFor(fd, POLLIN, timeout);
        if (wait != Wait::Ready) {
            return wait == Wait::Quiet ? Read::Quiet : Read::Stop;
        }
        char buffer[16384];
        // Non-blocking even after poll, because a thread stuck in recv could not be woken through
        // the pipe.
        ssize_t count = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0) {
            data.append(buffer, static_cast<std::size_t>(count));
            return Read::Data;
        }
        // Nothing arrived, but the connection is still usable. Data makes the caller loop and wait
        // again, so Data does not promise new bytes.
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            return Read::Data;
        }
        // Covers an orderly close, where count is 0, as well as errors such as a reset by the
        // client.
        return Read::Closed;
    }

    // Reads up to the end of the header block, the body its Content-Length announces and the
    // CR LF behind it, or what arrives until the client pauses for the quiet time or closes.
    std::string ReadRequest(int fd, std::size_t index) {
        std::string data;
        std::size_t searchFrom = 0;
        std::size_t headerEnd;
        Read read = Read::Data;
        while ((headerEnd = data.find("\r\n\r\n", searchFrom)) == std::string::npos) {
            // The terminator may be split between two reads, so the search backs up three bytes:
            // after 100 bytes it resumes at 97.
            searchFrom = data.size() > 3 ? data.size() - 3 : 0;
            if ((read = ReadMore(fd, data, options_.quietTime)) != Read::Data) {
                break;
            }
        }
        if (headerEnd != std::string::npos) {
            // With headerEnd at 100 and a length of 20, the body ends at 100 + 4 + 20 = 124 and
            // reading goes on to 126. The + 2 in substr keeps the line end of the last header. A
            // client that omits the final CR LF costs one quiet time before the script runs.
            std::size_t bodyEnd =
                headerEnd + 4 + ContentLengthOf(std::string_view(data).substr(0, headerEnd + 2));
            // The client under test sends a CR LF behind the body; other clients may not.
            while (data.size() < bodyEnd + 2 &&
                   (read = ReadMore(fd, data, options_.quietTime)) == Read::Data) {
            }
        }
        // Bytes that came before the close are still returned and recorded.
        if (read == Read::Closed) {
            MarkClientClosed(index);
        }
        return data;
    }

    bool SendAll(int fd, std::string_view bytes) const {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns writing to a closed connection into an error; by default SIGPIPE
            // would kill the test process. The send may take part of the bytes, and the loop
            // continues with the rest.
            ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
                // The socket buffer is full: wait until the client reads, or give up when the
                // server stops.
                if (WaitFor(fd, POLLOUT, options_.lifetime) != Wait::Ready) {
                    return false;
                }
                continue;
            }
            return false;
        }
        return true;
    }

    // Holds the connection until the client closes it; what it sends is dropped.
    void Drain(int fd, std::size_t index) {
        std::string dropped;
        Read read;
        // The lifetime as timeout reaches at least to deadline_, so this ends with the client
        // closing or the server stopping.
        while ((read = ReadMore(fd, dropped, options_.lifetime)) == Read::Data) {
            dropped.clear();
        }
        if (read == Read::Closed) {
            MarkClientClosed(index);
        }
    }

    void MarkClientClosed(std::size_t index) {
        {
            // vector<bool> packs its flags into shared words, so even writes for different
            // connections need the lock.
            std::lock_guard<std::mutex> lock(mutex_);
            clientClosed_[index] = true;
        }
        changed_.notify_all();
    }

    Options options_;
    std::vector<ConnectionScript> scripts_;
    Clock::time_point deadline_;
    Descriptor wakeRead_;
    Descriptor wakeWrite_;
    Descriptor listener_;
    std::uint16_t port_ = 0;
    // Atomic because WaitFor and the sending loop read it without a lock.
    std::atomic<bool> stopped_{false};
    std::mutex stopMutex_;

    // Guards requests_, requestsDone_, clientClosed_ and connections_. It is mutable because the
    // const queries lock it too.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> requests_;
    std::size_t requestsDone_ = 0;
    std::vector<bool> clientClosed_;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<Connection> connections_;
    std::thread acceptor_;
};

// ScriptedServer ------------------------------------------------------------------------------

ScriptedServer::ScriptedServer(std::vector<ConnectionScript> scripts)
    : ScriptedServer(std::move(scripts), Options()) {}

// The other constructors delegate to this one; a single script becomes a list of one and so serves
// every connection.
ScriptedServer::ScriptedServer(std::vector<ConnectionScript> scripts, Options options)
    : state_(std::make_unique<State>(std::move(scripts), std::move(options))) {}

ScriptedServer::ScriptedServer(ConnectionScript script)
    : ScriptedServer(std::vector<ConnectionScript>{std::move(script)}, Options()) {}

ScriptedServer::ScriptedServer(ConnectionScript script, Options options)
    : ScriptedServer(std::vector<ConnectionScript>{std::move(script)}, std::move(options)) {}

// Defined here, where State is complete, as unique_ptr needs that to delete it. Destroying State
// calls Stop.
ScriptedServer::~ScriptedServer() = default;

const std::string& ScriptedServer::address() const {
    return state_->address();
}

std::uint16_t ScriptedServer::port() const {
    return state_->port();
}

std::string ScriptedServer::Url(const std::string& path) const {
    // path is appended unchanged, so it should bring its own leading slash.
    return "http://" + address() + ":" + std::to_string(port()) + path;
}

std::vector<std::string> ScriptedServer::Requests() const {
    return state_->Requests();
}

std::size_t ScriptedServer::ConnectionCount() const {
    return state_->ConnectionCount();
}

bool ScriptedServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    return state_->WaitForRequests(count, timeout);
}

bool ScriptedServer::WaitForClientClose(std::size_t connection,
                                        std::chrono::milliseconds timeout) const {
    return state_->WaitForClientClose(connection, timeout);
}

void ScriptedServer::Stop() {
    state_->Stop();
}

}  // namespace emrclient::testing
