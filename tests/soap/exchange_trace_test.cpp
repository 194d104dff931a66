// SPDX-License-Identifier: Apache-2.0
// The call log's view of an exchange: ExchangeTrace records what it is told and does nothing
// over no trace; an exchange with a trace sends and returns exactly what one without does, and
// each exchange adds its own call to the trace.
#include "soap/exchange_trace.h"

#include <gtest/gtest.h>

#include <string>

#include "soap/exchange.h"
#include "soap/exchange_test_support.h"
#include "soap/soap_protocol11.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace emrclient {
namespace {

using namespace testing;

const WideString kPath = u"/wsORDO/wsORDO.dll?Handler=X";

// Drives ExchangeTrace by hand, with no connection made: a refused first attempt, a standby
// attempt that succeeds, then the send. The inner block ends the ExchangeTrace before the last
// checks, so they read the entry as it stands once the exchange is over.
TEST(ExchangeTrace, RecordsTheAttemptsAndTheSendItIsTold) {
    SoapProtocol11 protocol;
    protocol.SetServer(u"10.0.0.7", kPath, 8080);
    CallTrace trace;
    {
        ExchangeTrace exchange(&trace, protocol, u"GetXml");
        ConnectAttempt* refused = exchange.BeginAttempt(protocol, false);
        ASSERT_NE(refused, nullptr);
        // Written through the pointer BeginAttempt handed out; attempts[0].resolved below shows
        // that it points into the trace.
        refused->resolved = true;
        exchange.EndAttempt(refused, false);
        protocol.SetServer(u"10.0.0.8", kPath, 8080);
        ConnectAttempt* standby = exchange.BeginAttempt(protocol, true);
        ASSERT_NE(standby, nullptr);
        exchange.EndAttempt(standby, true);
        char head[40] = {};
        char body[300] = {};
        RequestBuffers buffers{};
        // Buffers not set here stay empty, so the total is 40 + 300 = 340 bytes. The gap between 0
        // and 3 checks that the sum does not stop at an empty buffer.
        buffers[0] = iovec{head, sizeof head};
        buffers[3] = iovec{body, sizeof body};
        exchange.Sent(buffers);
        ASSERT_NE(exchange.Reply(), nullptr);
        // Compares addresses, not contents: what is written through Reply() must land in the
        // trace's own entry.
        EXPECT_EQ(exchange.Reply(), &trace.calls.at(0).reply);
    }
    ASSERT_EQ(trace.calls.size(), 1u);
    const ServiceCallTrace& call = trace.calls[0];
    EXPECT_EQ(call.path, kPath);
    EXPECT_EQ(call.method, u"GetXml");
    ASSERT_EQ(call.attempts.size(), 2u);
    EXPECT_EQ(call.attempts[0].host, "10.0.0.7");
    EXPECT_FALSE(call.attempts[0].standby);
    EXPECT_TRUE(call.attempts[0].resolved);
    EXPECT_EQ(call.attempts[1].host, "10.0.0.8");
    EXPECT_EQ(call.attempts[1].port, 8080);
    EXPECT_TRUE(call.attempts[1].standby);
    EXPECT_TRUE(call.standbyUsed);
    EXPECT_EQ(call.sent, 340u);
    EXPECT_TRUE(call.sentAt.has_value());
    EXPECT_GE(call.ms, call.attempts[0].ms + call.attempts[1].ms);
}

// The standby flag and the success must belong to the same attempt. Here the direct attempt
// succeeds and the standby one fails, so neither fact alone may set standbyUsed.
TEST(ExchangeTrace, AStandbyThatFailsIsNoStandbyUse) {
    SoapProtocol11 protocol;
    protocol.SetServer(u"10.0.0.7", kPath, 8080);
    CallTrace trace;
    {
        ExchangeTrace exchange(&trace, protocol, u"GetXml");
        exchange.EndAttempt(exchange.BeginAttempt(protocol, false), true);
        exchange.EndAttempt(exchange.BeginAttempt(protocol, true), false);
    }
    EXPECT_FALSE(trace.calls.at(0).standbyUsed);
}

// Without a trace BeginAttempt and Reply give null, and EndAttempt must accept that null back.
// Code that writes into either record has to test the pointer first.
TEST(ExchangeTrace, OverNoTraceNothingIsRecorded) {
    SoapProtocol11 protocol;
    protocol.SetServer(u"10.0.0.7", kPath, 8080);
    ExchangeTrace exchange(nullptr, protocol, u"GetXml");
    ConnectAttempt* attempt = exchange.BeginAttempt(protocol, false);
    EXPECT_EQ(attempt, nullptr);
    exchange.EndAttempt(attempt, true);
    exchange.Sent(RequestBuffers{});
    EXPECT_EQ(exchange.Reply(), nullptr);
}

TEST(ExchangeTrace, AnExchangeWithATraceSendsAndReturnsWhatOneWithoutDoes) {
    // A standby taken from the environment could add attempts, and the checks below expect exactly
    // one per call.
    unsetenv("SOAPCLIENT_STANDBY_SERVER");
    const std::string reply = HttpResponse(SoapResponse("GetXml", "<root>value</root>"));
    ScriptedServer server(Answer(reply));
    SoapProtocol11 protocol;
    protocol.SetServer(Wide(server.address()), kPath, server.port());
    const ParamMap params{{u"bstrResidenceNo", u"R1"}};
    ResultList plain;
    Exchange(protocol, u"GetXml", params, plain);
    CallTrace trace;
    ResultList first;
    ResultList second;
    Exchange(protocol, u"GetXml", params, first, &trace);
    Exchange(protocol, u"GetXml", params, second, &trace);

    // Makes sure all three requests are in before at(0) to at(2) read them; request 0 is the
    // untraced one the others are measured against.
    ASSERT_TRUE(server.WaitForRequests(3, kWaitLimit));
    const std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(requests.at(1), requests.at(0));
    EXPECT_EQ(requests.at(2), requests.at(0));
    // Pins the untraced result to a literal, so three equally wrong results cannot pass as equal.
    EXPECT_EQ(plain, ResultList{u"<root>value</root>"});
    EXPECT_EQ(first, plain);
    EXPECT_EQ(second, plain);
    // Three exchanges but two entries: the untraced one leaves none, and the second traced one
    // appends instead of overwriting.
    ASSERT_EQ(trace.calls.size(), 2u);
    for (const ServiceCallTrace& call : trace.calls) {
        ASSERT_EQ(call.attempts.size(), 1u);
        EXPECT_TRUE(call.attempts[0].connected);
        EXPECT_EQ(call.sent, requests.at(0).size());
        // Counts the whole HTTP reply, header block included, not just the body.
        EXPECT_EQ(call.reply.received, reply.size());
        EXPECT_EQ(call.reply.shape.framing, ReplyShape::Framing::Length);
        EXPECT_EQ(call.reply.shape.statusCode, 200);
        EXPECT_TRUE(call.reply.firstByte.has_value());
    }
}

}  // namespace
}  // namespace emrclient
