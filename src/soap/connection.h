// SPDX-License-Identifier: Apache-2.0
// The TCP connection of one exchange: ACE resolves the address and holds the socket, the
// platform's calls connect, send and read.
#pragma once

#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/tls_stream.h"

#include "soap/call_trace.h"
#include "soap/receive_loop.h"
#include "soap/soap_protocol.h"

namespace emrclient {

// The wait ACE is given for a time-out as the platform layer gives it
// (platform::TimeoutFromSeconds): ACE passes poll(2) its whole milliseconds as an int, and
// Windows' select its seconds as a long; settings::kLongestTimeout fits both.
ACE_Time_Value AceTimeout(std::chrono::milliseconds timeout);

// The moment by which a whole exchange must be done, when settings::kCallTimeoutVariable is
// set: none of its connection attempts and none of its reads waits past it.
using CallDeadline = std::optional<std::chrono::steady_clock::time_point>;

// The deadline of an exchange that starts now.
CallDeadline CallDeadlineFromNow();

// Closed on every way out. Not copyable: it owns its socket.
class Connection {
  public:
    explicit Connection(CallDeadline deadline = std::nullopt) : deadline_(deadline) {}
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One attempt on the host and port the protocol object names, waiting at most
    // platform::ConnectTimeout() (settings::kConnectTimeout unless set), and not past the
    // deadline: once it has passed an attempt fails at once, as timed out. A host name that does
    // not resolve, or a port no socket can have, is a failed attempt like a refused one. False
    // when it failed. A server the protocol reaches over TLS is connected once its handshake
    // (platform/tls_stream.h) has verified it, connect and handshake within the one wait; a
    // refused handshake fails the attempt as a refused connect does. When attempt is given,
    // whether the host resolved, whether it connected, the system's error code of a failed
    // connect and the handshake's facts are noted in it.
    bool Open(const SoapProtocol& protocol, ConnectAttempt* attempt = nullptr);
    // Writes all of the buffers in one gathered write; false unless every byte went out. A
    // peer that has reset the connection raises no signal in the host.
    bool SendAll(const RequestBuffers& buffers);
    // Reads the reply (ReceiveReply), each read waiting at most settings'
    // kReceiveTimeoutVariable when that is set and not past the deadline (a read that would
    // fails as a timed-out one does), the reply bounded by platform::MaxReplyBytes(). When trace is
    // given, the bytes received, the first one's moment and the reply's shape are noted in it, also
    // for a reply that fails.
    ReplyBytes ReceiveReply(ReplyTrace* trace = nullptr);
    void Close();

  private:
    bool StartTls(const SoapProtocol& protocol, std::chrono::steady_clock::time_point deadline,
                  ConnectAttempt* attempt);

    ACE_SOCK_Stream stream_;
    // Over the stream while the server is reached over TLS; ended before the stream is closed.
    std::unique_ptr<platform::TlsStream> tls_;
    CallDeadline deadline_;
};

}  // namespace emrclient
