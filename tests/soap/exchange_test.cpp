// SPDX-License-Identifier: Apache-2.0
#include "soap/exchange.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "soap/exchange_test_support.h"
#include "soap/recording_protocol.h"
#include "support/closed_endpoint.h"
#include "support/resolver_interposer.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace emrclient {
namespace {

using namespace testing;

const WideString kMethod = u"GetXml";
const std::string kBody = SoapResponse("GetXml", "<root>value</root>");

class ExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }

    // Runs one exchange against the server; gives the CCommException message, or "" when none.
    WideString Run(const ScriptedServer& server) {
        protocol_.SetServer(Wide(server.address()), u"/wsORDO/wsORDO.dll?Handler=X", server.port());
        return Run();
    }

    WideString Run() {
        results_.clear();
        WideString message = MessageOf([&] { Exchange(protocol_, kMethod, {}, results_); });
        return message == u"(no exception)" ? WideString() : message;
    }

    RecordingProtocol protocol_;
    ResultList results_;
};

TEST_F(ExchangeTest, SendsAllEightBuffersAndReadsTheReplyWhileTheServerHoldsOn) {
    std::string reply = HttpResponse(kBody);
    ScriptedServer server(Answer(reply));
    EXPECT_EQ(Run(server), u"");
    EXPECT_TRUE(protocol_.parsed);
    EXPECT_EQ(protocol_.reply, reply);
    EXPECT_EQ(results_, (ResultList{u"first", u"second"}));
    ASSERT_TRUE(server.WaitForRequests(1, kWaitLimit));
    EXPECT_EQ(server.Requests().at(0), protocol_.LastRequest());
    EXPECT_EQ(protocol_.LastRequest().rfind(
                  "POST /wsORDO/wsORDO.dll?Handler=X HTTP/1.1\r\nHost: 127.0.0.1:", 0),
              0u);
    // The connection is closed once the reply has been read.
    EXPECT_TRUE(server.WaitForClientClose(0, kWaitLimit));
}

TEST_F(ExchangeTest, BytesArrivingWithTheLastBodyBytesAreNoPartOfTheReply) {
    std::string reply = HttpResponse(kBody);
    ScriptedServer server(Answer(reply + "\r\n<junk/>"));
    EXPECT_EQ(Run(server), u"");
    EXPECT_EQ(protocol_.reply, reply);
}

struct SplitCase {
    const char* name;
    std::string reply;
    std::vector<std::size_t> cuts;
};

std::vector<SplitCase> SplitCases() {
    std::string reply = HttpResponse(kBody);
    std::size_t name = reply.find("Content-Length: ");
    std::size_t blank = reply.find("\r\n\r\n");
    std::string longHeader = "HTTP/1.1 200 OK\r\nX-Padding: " + std::string(2500, 'p') +
                             "\r\nContent-Length: " + std::to_string(kBody.size()) + "\r\n\r\n" +
                             kBody;
    std::size_t longBlank = longHeader.find("\r\n\r\n");
    return {
        {"inside the header name", reply, {name + 3, name + 9}},
        {"inside the number", reply, {name + 16, name + 17}},
        {"inside the blank line", reply, {blank + 1, blank + 2, blank + 3}},
        {"before the last body byte", reply, {reply.size() - 1}},
        {"header block over 1024 bytes", longHeader, {700, 1500, longBlank + 2, longBlank + 10}},
    };
}

TEST_F(ExchangeTest, ReplyInPiecesIsReadUntilItsCountHasArrived) {
    for (const SplitCase& c : SplitCases()) {
        ScriptedServer server(AnswerInPieces(c.reply, c.cuts));
        EXPECT_EQ(Run(server), u"") << c.name;
        EXPECT_EQ(protocol_.reply, c.reply) << c.name;
    }
}

TEST_F(ExchangeTest, ReplyWithoutLengthIsReadUntilTheServerCloses) {
    std::string reply = HttpResponseUntilClose(kBody);
    ScriptedServer server(ConnectionScript().SendInPieces(reply, {50, 120}).Close());
    EXPECT_EQ(Run(server), u"");
    EXPECT_EQ(protocol_.reply, reply);
}

TEST_F(ExchangeTest, ChunkedReplyEndsAtItsLastChunkWhileTheServerHoldsOn) {
    std::string reply = HttpChunkedResponse(kBody, {40, 7, 100});
    std::size_t headerEnd = reply.find("\r\n\r\n") + 4;
    ScriptedServer server(AnswerInPieces(reply, {headerEnd, headerEnd + 30, reply.size() - 3}));
    EXPECT_EQ(Run(server), u"");
    EXPECT_EQ(protocol_.reply, reply.substr(0, headerEnd) + kBody);
}

TEST_F(ExchangeTest, ZeroContentLengthFailsAndClosesTheConnection) {
    ScriptedServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_EQ(Run(server), u"获取Content-Length错误.");
    EXPECT_FALSE(protocol_.parsed);
    EXPECT_TRUE(server.WaitForClientClose(0, kWaitLimit));
}

TEST_F(ExchangeTest, ServerClosingAtOnceGivesAnEmptyReply) {
    ScriptedServer server(ConnectionScript().Close());
    EXPECT_EQ(Run(server), u"");
    EXPECT_TRUE(protocol_.parsed);
    EXPECT_EQ(protocol_.reply, "");
}

TEST_F(ExchangeTest, ReceiveTimeoutEndsAReadThatWaitsTooLong) {
    ScopedEnvironment timeout("SOAPCLIENT_RECEIVE_TIMEOUT", "0.3");
    std::string partial = HttpResponse(kBody).substr(0, 60);
    ScriptedServer server(ConnectionScript().Send(partial));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(server), u"");
    EXPECT_EQ(protocol_.reply, partial);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_TRUE(server.WaitForClientClose(0, kWaitLimit));
}

TEST_F(ExchangeTest, ReceiveTimeoutOfZeroOrNoNumberMeansNone) {
    for (const char* value : {"0", "abc", "-1"}) {
        ScopedEnvironment timeout("SOAPCLIENT_RECEIVE_TIMEOUT", value);
        std::string reply = HttpResponse(kBody);
        // A value taken for a bound of zero or less would end the read waiting out this pause
        // at once, with only the first piece; without a bound the whole reply arrives.
        ScriptedServer server(AnswerInPieces(reply, {30}, std::chrono::milliseconds(100)));
        EXPECT_EQ(Run(server), u"") << value;
        EXPECT_EQ(protocol_.reply, reply) << value;
    }
}

TEST_F(ExchangeTest, FailedSendIsReportedWithoutRaisingSigpipe) {
    // More than the loopback socket buffers hold, so the send is still going when the server
    // drops the connection; its FIN first makes the failure EPIPE, the error that raises the
    // signal.
    protocol_.body.assign(std::size_t{64} << 20, 'x');
    ScriptedServer server(ConnectionScript()
                              .SkipRequest()
                              .ShutdownWrite()
                              .Pause(std::chrono::milliseconds(100))
                              .Close());
    EXPECT_EQ(Run(server), u"发送WebService请求错误.");
    EXPECT_FALSE(protocol_.parsed);
}

// Signals a thread again and again while it lives, with a handler that does nothing and asks
// for interrupted calls to be restarted, as a host's timer would.
class SignalStorm {
  public:
    explicit SignalStorm(pthread_t target) {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous_);
        sender_ = std::thread([this, target] {
            while (!stop_) {
                pthread_kill(target, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~SignalStorm() {
        stop_ = true;
        sender_.join();
        sigaction(SIGUSR1, &previous_, nullptr);
    }
    SignalStorm(const SignalStorm&) = delete;
    SignalStorm& operator=(const SignalStorm&) = delete;

  private:
    struct sigaction previous_ {};
    std::atomic<bool> stop_{false};
    std::thread sender_;
};

TEST_F(ExchangeTest, SendCutShortBySignalsGoesOnWhereItStopped) {
    // Far more than the loopback socket buffers hold, so the send blocks again and again; a
    // signal then ends a blocking write early with part of the bytes sent. Bytes that depend
    // on their position show a piece sent twice or left out.
    protocol_.body.resize(std::size_t{24} << 20);
    for (std::size_t i = 0; i < protocol_.body.size(); ++i) {
        protocol_.body[i] = static_cast<char>('a' + i % 23);
    }
    std::string reply = HttpResponse(kBody);
    ScriptedServer server(Answer(reply));
    {
        SignalStorm storm(pthread_self());
        EXPECT_EQ(Run(server), u"");
    }
    EXPECT_EQ(protocol_.reply, reply);
    ASSERT_TRUE(server.WaitForRequests(1, kWaitLimit));
    EXPECT_TRUE(server.Requests().at(0) == protocol_.LastRequest());
}

TEST_F(ExchangeTest, UnreachableEndpointWithoutStandbyServersFails) {
    // Nothing listens on the endpoint at the port the server holds on 127.0.0.3.
    ScriptedServer server(Answer(HttpResponse(kBody)), {"127.0.0.3"});
    const std::string down = AddressClosedOn(server.port());
    protocol_.SetServer(Wide(down), u"/p", server.port());
    EXPECT_EQ(Run(), u"链接WebService服务器错误.");
    EXPECT_EQ(protocol_.requestHosts, std::vector<std::string>{down});
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST_F(ExchangeTest, HostThatCannotBeResolvedIsAFailedConnection) {
    std::size_t refusedBefore = RefusedHostLookups();
    protocol_.SetServer(u"no-such-host.invalid", u"/p", 80);
    EXPECT_EQ(Run(), u"链接WebService服务器错误.");
    EXPECT_GT(RefusedHostLookups(), refusedBefore);
}

TEST_F(ExchangeTest, PortOutsideTheTcpRangeIsAFailedConnection) {
    for (std::int32_t port : {0, -1, 65536, 2147483647}) {
        protocol_.SetServer(u"127.0.0.1", u"/p", port);
        EXPECT_EQ(Run(), u"链接WebService服务器错误.") << port;
    }
}

}  // namespace
}  // namespace emrclient
