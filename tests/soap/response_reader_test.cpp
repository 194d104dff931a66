// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "soap/comm_exception.h"
#include "soap/reply_cases.h"
#include "soap/soap_protocol11.h"

namespace emrclient {
namespace {

using namespace testing;

constexpr std::size_t kSmallStackBytes = 256 * 1024;

TEST(ResponseReaderTest, FailuresRaiseTheirMessage) {
    SoapProtocol11 protocol;
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.what);
        ResultList results = {u"stale"};
        try {
            protocol.ParseResponse(c.reply, u"GetXml", results);
            ADD_FAILURE() << "no exception";
        } catch (const CCommException& e) {
            EXPECT_EQ(c.message, e.message());
        }
        EXPECT_TRUE(results.empty());
    }
}

TEST(ResponseReaderTest, MissingEnvelopeNamesTheMethod) {
    SoapProtocol11 protocol;
    ResultList results;
    try {
        protocol.ParseResponse("HTTP/1.1 404 Not Found\r\n\r\n", u"获取病历", results);
        ADD_FAILURE() << "no exception";
    } catch (const CCommException& e) {
        EXPECT_EQ(u"WebService调用错误: 获取病历", e.message());
    }
}

TEST(ResponseReaderTest, ReturnValuesAreTheResponseChildrensText) {
    SoapProtocol11 protocol;
    for (const SuccessCase& c : kSuccesses) {
        SCOPED_TRACE(c.what);
        ResultList results = {u"stale"};
        try {
            protocol.ParseResponse(c.reply, u"GetXml", results);
        } catch (const CCommException& e) {
            ADD_FAILURE() << "exception";
        }
        EXPECT_EQ(c.values, results);
    }
}

// The values are copies: they outlive the parser and the reply.
TEST(ResponseReaderTest, ValuesOutliveTheReply) {
    SoapProtocol11 protocol;
    ResultList results;
    {
        std::string reply = Reply(Response("<r>" + std::string(100000, 'z') + "</r>"));
        protocol.ParseResponse(reply, u"GetXml", results);
        reply.assign(reply.size(), 'q');
    }
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(WideString(100000, u'z'), results[0]);
}

// Runs work on a thread with a small stack, as a host's worker thread may have.
void RunOnSmallStack(void (*work)(void*), void* argument) {
    struct Call {
        void (*work)(void*);
        void* argument;
    } call{work, argument};
    pthread_attr_t attributes;
    ASSERT_EQ(0, pthread_attr_init(&attributes));
    ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, kSmallStackBytes));
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(
                     &thread, &attributes,
                     [](void* raw) -> void* {
                         auto* c = static_cast<Call*>(raw);
                         c->work(c->argument);
                         return nullptr;
                     },
                     &call));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// A hostile server may nest elements deeper than a thread's stack could follow by recursion.
// (The parser's own cost grows with the square of the depth, so the depth stays moderate and
// the stack small.)
// Deep, but within the parser's nesting limit together with the envelope's own levels.
TEST(ResponseReaderTest, DeeplyNestedValueIsGatheredWithoutRecursion) {
    constexpr int kDepth = 990;
    struct Work {
        std::string reply;
        ResultList results;
    } work{Reply(Response(Nested(kDepth, "deep"))), {}};
    RunOnSmallStack(
        [](void* raw) {
            auto* w = static_cast<Work*>(raw);
            SoapProtocol11 protocol;
            protocol.ParseResponse(w->reply, u"GetXml", w->results);
        },
        &work);
    ASSERT_EQ(1u, work.results.size());
    EXPECT_EQ(u"deep" + WideString(kDepth / 100 + 1, u'x'), work.results[0]);
}

// Nesting beyond the limit gives no document: the parse is stopped before it costs time
// quadratic in the depth, or stack in the DOM's recursive walks.
TEST(ResponseReaderTest, NestingBeyondTheLimitIsUnreadable) {
    SoapProtocol11 protocol;
    ResultList results;
    try {
        protocol.ParseResponse(Reply(Response(Nested(20000, "deep"))), u"GetXml", results);
        ADD_FAILURE() << "no exception";
    } catch (const CCommException& e) {
        EXPECT_EQ(u"解析SOAP XML错误.", e.message());
    }
}

}  // namespace
}  // namespace emrclient
