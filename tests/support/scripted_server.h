// SPDX-License-Identifier: Apache-2.0
// A loopback HTTP server for tests that answers each connection from a script of raw bytes and
// records the raw bytes of every request it reads.
//
//   ScriptedServer server(Answer(HttpResponse(SoapResponse("GetXml", "<a/>"))));
//   WebServiceClient client(server.Url("/wsORDO/wsORDO.dll?Handler=X"), ...);
//   client.Call(u"GetXml", {});
//   EXPECT_EQ(server.Requests().at(0), expectedBytes);
//
// The server listens on a 127.x.y.z address (127.0.0.1 unless told otherwise) and an ephemeral
// port, or a given port (so servers on several loopback addresses can share one port, as
// standby servers do). Connection n is answered by script n; the last script answers every
// further connection. Each connection runs on a thread of its own, so clients may connect at
// the same time. The server stops by itself when its lifetime is over; the destructor stops it
// at once and joins every thread it started.
//
// Given a TlsServerSetup, the server speaks TLS: it completes a handshake on each connection
// before the script runs, and every byte the script reads or sends goes through it
// (support/test_certificates.h makes the certificates).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace emrclient::testing {

// What the server does on one connection, step by step. By default it first reads the request
// (the header block, the body its Content-Length announces and the CR LF a client sends after
// it, or whatever arrives until the line has been quiet for the quiet time), then runs the
// steps, then holds the connection open until the client closes it or the server stops.
class ConnectionScript {
  public:
    enum class Ending {
        // Wait for the client to close; what it sends meanwhile is read and dropped.
        Hold,
        // Close the connection (FIN; a reset instead if unread request bytes remain). Over TLS
        // a close_notify goes first.
        Close,
        // Close with a reset (SO_LINGER 0). Over TLS without a close_notify.
        Reset,
        // Over TLS, close with a FIN but no close_notify, as many servers do, so a client
        // cannot tell the end of the reply from a cut. Without TLS the same as Close.
        CloseWithoutNotify,
    };
    using Responder = std::function<std::string(const std::string& request)>;

    struct Step {
        enum class Kind { Send, Pause, Respond, ShutdownWrite, SendEndlessly };
        Kind kind;
        std::string bytes;
        std::chrono::milliseconds pause{0};
        Responder responder;
    };

    // Acts without reading the request first.
    ConnectionScript& SkipRequest();
    // Sends bytes as they are (with TCP_NODELAY, so each Send leaves at once; over TLS in
    // records of its own).
    ConnectionScript& Send(std::string bytes);
    // Sends bytes cut at the given offsets (ascending), pausing between the pieces, so the
    // client receives them in separate reads.
    ConnectionScript& SendInPieces(const std::string& bytes, const std::vector<std::size_t>& cuts,
                                   std::chrono::milliseconds pause = kPiecePause);
    // Sends bytes over and over until the client closes or the server stops: a reply without
    // end. Later steps and the ending do not run.
    ConnectionScript& SendEndlessly(std::string bytes);
    ConnectionScript& Pause(std::chrono::milliseconds pause);
    // Sends what responder makes of the request read on this connection.
    ConnectionScript& Respond(Responder responder);
    // Ends the server's sending side (FIN; over TLS a close_notify first) while the
    // connection stays open for reading; a client writing after this, once the server has
    // closed, gets EPIPE.
    ConnectionScript& ShutdownWrite();
    ConnectionScript& Close();
    ConnectionScript& Reset();
    ConnectionScript& CloseWithoutNotify();

    bool readsRequest() const { return readsRequest_; }
    Ending ending() const { return ending_; }
    const std::vector<Step>& steps() const { return steps_; }

    static constexpr std::chrono::milliseconds kPiecePause{40};

  private:
    bool readsRequest_ = true;
    Ending ending_ = Ending::Hold;
    std::vector<Step> steps_;
};

// Reads the request, sends reply, holds the connection open (as an HTTP/1.1 server does).
ConnectionScript Answer(std::string reply);
// Reads the request, sends reply, closes: the end of a reply without Content-Length.
ConnectionScript AnswerThenClose(std::string reply);
// Reads the request and sends reply in pieces cut at cuts, then holds the connection open.
ConnectionScript AnswerInPieces(const std::string& reply, const std::vector<std::size_t>& cuts,
                                std::chrono::milliseconds pause = ConnectionScript::kPiecePause);
// Reads the request, sends the first keptBytes of reply and closes: a reply cut off.
ConnectionScript AnswerCutOff(const std::string& reply, std::size_t keptBytes);
// AnswerThenClose and AnswerCutOff, closing without a close_notify over TLS.
ConnectionScript AnswerThenCloseWithoutNotify(std::string reply);
ConnectionScript AnswerCutOffWithoutNotify(const std::string& reply, std::size_t keptBytes);
// Reads the request, sends head, then pattern over and over until the client gives up.
ConnectionScript AnswerEndlessly(std::string head, std::string pattern);
// Reads the request and answers with what responder makes of it, then holds.
ConnectionScript AnswerWith(ConnectionScript::Responder responder);
// Closes the connection right after accepting it, reading nothing.
ConnectionScript AcceptThenClose();
// Reads the request and never answers; holds the connection until the client gives up.
ConnectionScript NeverAnswer();

enum class TlsProtocol { Tls1_0, Tls1_1, Tls1_2, Tls1_3 };

// What a TLS server presents and accepts.
struct TlsServerSetup {
    // The server's certificate, then the certificates that chain it to its CA (PEM).
    std::string certificateChainPem;
    // The certificate's private key (PEM).
    std::string privateKeyPem;
    // The protocols offered. A range that starts below TLS 1.2 also lowers OpenSSL's security
    // level to 0, without which OpenSSL 3 refuses those protocols; the server that is too old
    // for a client ends at Tls1_1.
    TlsProtocol minVersion = TlsProtocol::Tls1_2;
    TlsProtocol maxVersion = TlsProtocol::Tls1_3;
    // Session tickets and a session cache, so that a client offering a session it saved from
    // an earlier connection to this server resumes it.
    bool resumption = true;
};

// The TLS handshake of one connection as the server saw it.
struct TlsHandshake {
    bool completed = false;
    // The client resumed a session of an earlier connection.
    bool resumed = false;
    // "TLSv1.2", "TLSv1.3", ...: the protocol agreed (OpenSSL's name); empty when not completed.
    std::string protocol;
    // The name the client sent as server name indication; empty when it sent none.
    std::string serverName;
    // Why the handshake did not complete, in OpenSSL's words (an alert the client sent, say
    // "tlsv1 alert unknown ca"), or "the server stopped first"; empty when it completed or is
    // still under way.
    std::string failure;
};

class ScriptedServer {
  public:
    struct Options {
        // Any address of 127.0.0.0/8.
        std::string address = "127.0.0.1";
        // 0: an ephemeral port.
        std::uint16_t port = 0;
        // The server stops accepting and ends every connection after this long.
        std::chrono::milliseconds lifetime{30000};
        // How long reading a request waits for more bytes before it takes what it has.
        std::chrono::milliseconds quietTime{500};
        // TLS on every connection; none: plain TCP.
        std::optional<TlsServerSetup> tls = std::nullopt;
    };

    explicit ScriptedServer(std::vector<ConnectionScript> scripts);
    ScriptedServer(std::vector<ConnectionScript> scripts, Options options);
    explicit ScriptedServer(ConnectionScript script);
    ScriptedServer(ConnectionScript script, Options options);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    const std::string& address() const;
    std::uint16_t port() const;
    // "http://" (or "https://" with TLS) + address + ":" + port + path.
    std::string Url(const std::string& path) const;

    // The raw bytes read as the request of each connection (decrypted, over TLS), in the order
    // the connections were accepted; empty for a connection whose script skips the request or
    // whose request has not been read yet.
    std::vector<std::string> Requests() const;
    std::size_t ConnectionCount() const;
    // Waits until count connections have been accepted and their requests read (or skipped,
    // or their TLS handshake has failed); false when the timeout passes first.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // With TLS, the handshake of each connection in accept order, complete once
    // WaitForRequests has seen the connection; empty without TLS.
    std::vector<TlsHandshake> Handshakes() const;

    // Waits until the client has closed connection number `connection` (counted from 0 in
    // accept order), as seen while reading its request or holding it open (not when its TLS
    // handshake failed: the server ends such a connection itself); false when the timeout
    // passes first.
    bool WaitForClientClose(std::size_t connection, std::chrono::milliseconds timeout) const;

    // Stops accepting, ends every connection and joins the server's threads. Idempotent.
    void Stop();

  private:
    class State;
    std::unique_ptr<State> state_;
};

}  // namespace emrclient::testing
