// SPDX-License-Identifier: Apache-2.0
#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "support/openssl_pointer.h"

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

using TlsContext = OpenSslPointer<SSL_CTX, SSL_CTX_free>;
using TlsConnection = OpenSslPointer<SSL, SSL_free>;
using MemoryBio = OpenSslPointer<BIO, BIO_free_all>;

// The oldest OpenSSL error of this thread, in OpenSSL's words; the queue is left empty.
std::string OpenSslFailure() {
    std::string failure;
    if (unsigned long code = ERR_peek_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        const char* reason = ERR_reason_error_string(code);
        failure = reason ? reason : text;
    }
    ERR_clear_error();
    return failure;
}

[[noreturn]] void FailTls(const std::string& what) {
    throw std::runtime_error("ScriptedServer: " + what + ": " + OpenSslFailure());
}

int ProtocolVersion(TlsProtocol protocol) {
    switch (protocol) {
        case TlsProtocol::Tls1_0:
            return TLS1_VERSION;
        case TlsProtocol::Tls1_1:
            return TLS1_1_VERSION;
        case TlsProtocol::Tls1_2:
            return TLS1_2_VERSION;
        case TlsProtocol::Tls1_3:
            return TLS1_3_VERSION;
    }
    return 0;
}

// OpenSSL's socket BIO writes with write(), which raises SIGPIPE in the test process once a
// client has gone; this one sends with MSG_NOSIGNAL as the plain server does. The descriptor
// is non-blocking in effect (MSG_DONTWAIT): the server waits for it with poll, where it also
// sees its stop.
int SocketFd(BIO* bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

int SocketWrite(BIO* bio, const char* data, std::size_t size, std::size_t* written) {
    BIO_clear_retry_flags(bio);
    ssize_t sent = ::send(SocketFd(bio), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
        *written = static_cast<std::size_t>(sent);
        return 1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        BIO_set_retry_write(bio);
    }
    return 0;
}

int SocketRead(BIO* bio, char* data, std::size_t size, std::size_t* received) {
    BIO_clear_retry_flags(bio);
    ssize_t count = ::recv(SocketFd(bio), data, size, MSG_DONTWAIT);
    if (count > 0) {
        *received = static_cast<std::size_t>(count);
        return 1;
    }
    if (count == 0) {
        // What lets OpenSSL tell an end without close_notify from a failed read.
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        BIO_set_retry_read(bio);
    }
    return 0;
}

long SocketControl(BIO* bio, int command, long, void*) {
    switch (command) {
        case BIO_CTRL_FLUSH:
            return 1;
        case BIO_CTRL_EOF:
            return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
        default:
            return 0;
    }
}

BIO* NewSocketBio(int fd) {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "scripted server socket");
        if (m && (!BIO_meth_set_write_ex(m, SocketWrite) || !BIO_meth_set_read_ex(m, SocketRead) ||
                  !BIO_meth_set_ctrl(m, SocketControl))) {
            BIO_meth_free(m);
            m = nullptr;
        }
        return m;
    }();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (bio) {
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
        BIO_set_init(bio, 1);
    }
    return bio;
}

TlsContext NewTlsContext(const TlsServerSetup& setup) {
    TlsContext context(SSL_CTX_new(TLS_server_method()));
    if (!context) {
        FailTls("SSL_CTX_new");
    }
    SSL_CTX* ctx = context.get();
    if (!SSL_CTX_set_min_proto_version(ctx, ProtocolVersion(setup.minVersion)) ||
        !SSL_CTX_set_max_proto_version(ctx, ProtocolVersion(setup.maxVersion))) {
        FailTls("protocol range");
    }
    if (setup.minVersion < TlsProtocol::Tls1_2) {
        SSL_CTX_set_security_level(ctx, 0);
    }

    MemoryBio chain(BIO_new_mem_buf(setup.certificateChainPem.data(),
                                    static_cast<int>(setup.certificateChainPem.size())));
    X509* leaf = chain ? PEM_read_bio_X509(chain.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!leaf) {
        FailTls("the chain's first certificate");
    }
    int used = SSL_CTX_use_certificate(ctx, leaf);
    X509_free(leaf);
    if (used != 1) {
        FailTls("SSL_CTX_use_certificate");
    }
    while (X509* issuer = PEM_read_bio_X509(chain.get(), nullptr, nullptr, nullptr)) {
        if (SSL_CTX_add0_chain_cert(ctx, issuer) != 1) {
            X509_free(issuer);
            FailTls("SSL_CTX_add0_chain_cert");
        }
    }
    ERR_clear_error();  // the end of the PEM text
    MemoryBio keyText(
        BIO_new_mem_buf(setup.privateKeyPem.data(), static_cast<int>(setup.privateKeyPem.size())));
    EVP_PKEY* key =
        keyText ? PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!key) {
        FailTls("private key");
    }
    used = SSL_CTX_use_PrivateKey(ctx, key);
    EVP_PKEY_free(key);
    if (used != 1 || SSL_CTX_check_private_key(ctx) != 1) {
        FailTls("private key of the certificate");
    }

    if (setup.resumption) {
        // Tickets, and the cache for a TLS 1.2 client that offers a session id instead.
        static const unsigned char kContext[] = "emrclient scripted server";
        SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_SERVER);
        SSL_CTX_set_session_id_context(ctx, kContext, sizeof kContext - 1);
    } else {
        SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
        SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
        // SSL_OP_NO_TICKET alone makes TLS 1.3 tickets stateful, not absent.
        SSL_CTX_set_num_tickets(ctx, 0);
    }
    return context;
}

// A connection's socket and, with TLS, its session on top.
struct Link {
    int fd;
    SSL* ssl = nullptr;
};

// What to wait for before an OpenSSL call that failed with error may be tried again; 0 when
// it may not.
short RetryEvents(int error) {
    switch (error) {
        case SSL_ERROR_WANT_READ:
            return POLLIN;
        case SSL_ERROR_WANT_WRITE:
            return POLLOUT;
        default:
            return 0;
    }
}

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

ConnectionScript& ConnectionScript::CloseWithoutNotify() {
    ending_ = Ending::CloseWithoutNotify;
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

ConnectionScript AnswerThenCloseWithoutNotify(std::string reply) {
    return ConnectionScript().Send(std::move(reply)).CloseWithoutNotify();
}

ConnectionScript AnswerCutOffWithoutNotify(const std::string& reply, std::size_t keptBytes) {
    return ConnectionScript().Send(reply.substr(0, keptBytes)).CloseWithoutNotify();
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
    State(std::vector<ConnectionScript> scripts, Options options)
        : options_(std::move(options)),
          scripts_(std::move(scripts)),
          deadline_(Clock::now() + options_.lifetime) {
        if (scripts_.empty()) {
            throw std::invalid_argument("ScriptedServer: no script");
        }
        if (options_.tls) {
            tlsContext_ = NewTlsContext(*options_.tls);
        }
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
    bool tls() const { return tlsContext_ != nullptr; }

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

    std::vector<TlsHandshake> Handshakes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return handshakes_;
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
            if (connection.get() < 0) {
                continue;
            }
            int on = 1;
            ::setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::lock_guard<std::mutex> lock(mutex_);
            JoinFinishedConnections();
            std::size_t index = requests_.size();
            requests_.emplace_back();
            clientClosed_.push_back(false);
            if (tlsContext_) {
                handshakes_.emplace_back();
            }
            const ConnectionScript& script = scripts_[std::min(index, scripts_.size() - 1)];
            auto finished = std::make_shared<std::atomic<bool>>(false);
            auto fd = std::make_shared<Descriptor>(std::move(connection));
            connections_.push_back(Connection{std::thread([this, index, &script, fd, finished] {
                                                  Serve(fd->get(), script, index);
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
        Link link{fd};
        TlsConnection tls;
        if (tlsContext_) {
            tls.reset(SSL_new(tlsContext_.get()));
            BIO* bio = tls ? NewSocketBio(fd) : nullptr;
            if (!bio) {
                FinishRequest(index, {});
                return;
            }
            SSL_set_bio(tls.get(), bio, bio);
            link.ssl = tls.get();
            if (!Handshake(link, index)) {
                FinishRequest(index, {});
                return;
            }
        }
        // The request record is complete (or skipped) before the script runs.
        std::string request;
        if (script.readsRequest()) {
            request = ReadRequest(link, index);
        }
        FinishRequest(index, request);
        if (!RunSteps(link, script, request)) {
            return;
        }
        switch (script.ending()) {
            case ConnectionScript::Ending::Hold:
                Drain(link, index);
                // Answers a client's close_notify, as a server does.
                if (link.ssl && (SSL_get_shutdown(link.ssl) & SSL_RECEIVED_SHUTDOWN)) {
                    SendCloseNotify(link);
                }
                break;
            case ConnectionScript::Ending::Reset: {
                linger immediate{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
                break;
            }
            case ConnectionScript::Ending::Close:
                if (link.ssl) {
                    SendCloseNotify(link);
                }
                break;
            case ConnectionScript::Ending::CloseWithoutNotify:
                break;
        }
    }

    void FinishRequest(std::size_t index, const std::string& request) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_[index] = request;
            ++requestsDone_;
        }
        changed_.notify_all();
    }

    // Completes the server's side of the handshake, waiting for the client at most until the
    // server stops, and records what was agreed or why it failed.
    bool Handshake(const Link& link, std::size_t index) {
        SSL_set_accept_state(link.ssl);
        TlsHandshake handshake;
        for (;;) {
            ERR_clear_error();
            int result = SSL_do_handshake(link.ssl);
            if (result == 1) {
                handshake.completed = true;
                handshake.resumed = SSL_session_reused(link.ssl) == 1;
                handshake.protocol = SSL_get_version(link.ssl);
                const char* name = SSL_get_servername(link.ssl, TLSEXT_NAMETYPE_host_name);
                handshake.serverName = name ? name : "";
                break;
            }
            int error = SSL_get_error(link.ssl, result);
            short events = RetryEvents(error);
            Wait wait = events ? WaitFor(link.fd, events, options_.lifetime) : Wait::Ready;
            if (events == 0 || wait != Wait::Ready) {
                if (events != 0) {
                    handshake.failure = "the server stopped first";
                } else if (error == SSL_ERROR_SYSCALL || error == SSL_ERROR_ZERO_RETURN) {
                    std::string reason = OpenSslFailure();
                    handshake.failure =
                        reason.empty() ? "the client closed the connection" : reason;
                } else {
                    handshake.failure = OpenSslFailure();
                }
                break;
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        handshakes_[index] = handshake;
        return handshake.completed;
    }

    // Sends a close_notify unless one has gone already, waiting for the socket at most until
    // the server stops; never waits for the client's.
    void SendCloseNotify(const Link& link) {
        if (SSL_get_shutdown(link.ssl) & SSL_SENT_SHUTDOWN) {
            return;
        }
        for (;;) {
            ERR_clear_error();
            int result = SSL_shutdown(link.ssl);
            if (result >= 0) {
                return;
            }
            if (SSL_get_error(link.ssl, result) != SSL_ERROR_WANT_WRITE ||
                WaitFor(link.fd, POLLOUT, options_.lifetime) != Wait::Ready) {
                ERR_clear_error();
                return;
            }
        }
    }

    bool RunSteps(const Link& link, const ConnectionScript& script, const std::string& request) {
        for (const ConnectionScript::Step& step : script.steps()) {
            switch (step.kind) {
                case ConnectionScript::Step::Kind::Send:
                    if (!SendAll(link, step.bytes)) {
                        return false;
                    }
                    break;
                case ConnectionScript::Step::Kind::Pause:
                    if (WaitFor(-1, 0, step.pause) == Wait::Stop) {
                        return false;
                    }
                    break;
                case ConnectionScript::Step::Kind::SendEndlessly:
                    // Ends when a send fails (the client closed) or the server stops.
                    while (!stopped_ && Clock::now() < deadline_ && SendAll(link, step.bytes)) {
                    }
                    return false;
                case ConnectionScript::Step::Kind::ShutdownWrite:
                    if (link.ssl) {
                        SendCloseNotify(link);
                    }
                    ::shutdown(link.fd, SHUT_WR);
                    break;
                case ConnectionScript::Step::Kind::Respond: {
                    std::string reply;
                    try {
                        reply = step.responder(request);
                    } catch (...) {
                        return false;
                    }
                    if (!SendAll(link, reply)) {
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
    Read ReadMore(const Link& link, std::string& data, std::chrono::milliseconds timeout) const {
        if (link.ssl) {
            return ReadMoreTls(link, data, timeout);
        }
        int fd = link.fd;
        Wait wait = WaitFor(fd, POLLIN, timeout);
        if (wait != Wait::Ready) {
            return wait == Wait::Quiet ? Read::Quiet : Read::Stop;
        }
        char buffer[16384];
        ssize_t count = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0) {
            data.append(buffer, static_cast<std::size_t>(count));
            return Read::Data;
        }
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            return Read::Data;
        }
        return Read::Closed;
    }

    // ReadMore over TLS: bytes are there once a whole record has arrived, and the session may
    // hold decrypted bytes the socket no longer shows.
    Read ReadMoreTls(const Link& link, std::string& data, std::chrono::milliseconds timeout) const {
        Clock::time_point until = Clock::now() + timeout;
        for (;;) {
            char buffer[16384];
            std::size_t count = 0;
            ERR_clear_error();
            int result = SSL_read_ex(link.ssl, buffer, sizeof buffer, &count);
            if (result == 1) {
                data.append(buffer, count);
                return Read::Data;
            }
            short events = RetryEvents(SSL_get_error(link.ssl, result));
            if (events == 0) {
                // A close_notify, an end or reset without one, or a record that is not TLS.
                ERR_clear_error();
                return Read::Closed;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(until - Clock::now(), Clock::duration::zero()));
            Wait wait = WaitFor(link.fd, events, left);
            if (wait != Wait::Ready) {
                return wait == Wait::Quiet ? Read::Quiet : Read::Stop;
            }
        }
    }

    // Reads up to the end of the header block, the body its Content-Length announces and the
    // CR LF behind it, or what arrives until the client pauses for the quiet time or closes.
    std::string ReadRequest(const Link& link, std::size_t index) {
        std::string data;
        std::size_t searchFrom = 0;
        std::size_t headerEnd;
        Read read = Read::Data;
        while ((headerEnd = data.find("\r\n\r\n", searchFrom)) == std::string::npos) {
            searchFrom = data.size() > 3 ? data.size() - 3 : 0;
            if ((read = ReadMore(link, data, options_.quietTime)) != Read::Data) {
                break;
            }
        }
        if (headerEnd != std::string::npos) {
            std::size_t bodyEnd =
                headerEnd + 4 + ContentLengthOf(std::string_view(data).substr(0, headerEnd + 2));
            // The client under test sends a CR LF behind the body; other clients may not.
            while (data.size() < bodyEnd + 2 &&
                   (read = ReadMore(link, data, options_.quietTime)) == Read::Data) {
            }
        }
        if (read == Read::Closed) {
            MarkClientClosed(index);
        }
        return data;
    }

    bool SendAll(const Link& link, std::string_view bytes) const {
        if (link.ssl) {
            return SendAllTls(link, bytes);
        }
        int fd = link.fd;
        while (!bytes.empty()) {
            ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (WaitFor(fd, POLLOUT, options_.lifetime) != Wait::Ready) {
                    return false;
                }
                continue;
            }
            return false;
        }
        return true;
    }

    // Each call is one or more TLS records of its own: a piece the script sends apart reaches
    // the client in a record apart.
    bool SendAllTls(const Link& link, std::string_view bytes) const {
        while (!bytes.empty()) {
            std::size_t written = 0;
            ERR_clear_error();
            int result = SSL_write_ex(link.ssl, bytes.data(), bytes.size(), &written);
            if (result == 1) {
                bytes.remove_prefix(written);
                continue;
            }
            // A retry must offer the same bytes again, which it does.
            short events = RetryEvents(SSL_get_error(link.ssl, result));
            if (events == 0 || WaitFor(link.fd, events, options_.lifetime) != Wait::Ready) {
                ERR_clear_error();
                return false;
            }
        }
        return true;
    }

    // Holds the connection until the client closes it; what it sends is dropped.
    void Drain(const Link& link, std::size_t index) {
        std::string dropped;
        Read read;
        while ((read = ReadMore(link, dropped, options_.lifetime)) == Read::Data) {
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
    TlsContext tlsContext_;
    std::vector<ConnectionScript> scripts_;
    Clock::time_point deadline_;
    Descriptor wakeRead_;
    Descriptor wakeWrite_;
    Descriptor listener_;
    std::uint16_t port_ = 0;
    // Atomic because WaitFor and the sending loop read it without a lock.
    std::atomic<bool> stopped_{false};
    std::mutex stopMutex_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> requests_;
    std::size_t requestsDone_ = 0;
    std::vector<bool> clientClosed_;
    std::vector<TlsHandshake> handshakes_;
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
    return (state_->tls() ? "https://" : "http://") + address() + ":" + std::to_string(port()) +
           path;
}

std::vector<std::string> ScriptedServer::Requests() const {
    return state_->Requests();
}

std::vector<TlsHandshake> ScriptedServer::Handshakes() const {
    return state_->Handshakes();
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
