// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/library_start.h"
#include "platform/settings.h"
#include "soap/envelope_reader_pool.h"
#include "soap/reply_cases.h"
#include "soap/soap_protocol11.h"
#include "soap/testing/idle_readers.h"

namespace emrclient {
namespace {

using namespace testing;

void ReadOnce(const std::string& reply) {
    SoapProtocol11 protocol;
    ResultList results;
    protocol.ParseResponse(reply, u"GetXml", results);
}

// A call takes an idle reader and gives it back; readers in use at once are distinct, and the
// pool keeps at most its cap of them.
TEST(EnvelopeReaderPool, KeepsReadersAcrossCallsUpToItsCap) {
    IdleEnvelopeReaders().Empty();
    ReadOnce(Reply(Response("<r>1</r>")));
    EXPECT_EQ(1u, IdleEnvelopeReaders().idle());
    ReadOnce(Reply(Response("<r>1</r>")));
    EXPECT_EQ(1u, IdleEnvelopeReaders().idle());
    {
        std::vector<std::unique_ptr<PooledEnvelopeReader>> inUse;
        for (std::size_t i = 0; i < settings::kReplyReaderPoolSlots + 3; ++i) {
            inUse.push_back(std::make_unique<PooledEnvelopeReader>());
        }
        EXPECT_EQ(0u, IdleEnvelopeReaders().idle());
    }
    EXPECT_EQ(settings::kReplyReaderPoolSlots, IdleEnvelopeReaders().idle());
}

// An idle reader holds what its scanner keeps between parses: the figure settings.h states.
TEST(EnvelopeReaderPool, IdleReaderHoldsLittle) {
    PooledEnvelopeReader reader;
    ResultList results;
    const std::string reply = Reply(Response("<r>" + std::string(3000, 'z') + "</r>"));
    const std::size_t start = reply.find("<soap:Envelope");
    reader->Read(reply.data() + start, static_cast<std::uint32_t>(reply.size() - start), results);
    EXPECT_LT(reader->heldBytes(), std::size_t{96} << 10) << reader->heldBytes();
    EXPECT_TRUE(reader->reusable());
}

// A reply whose reading grew the reader's buffers past the slot's bound leaves no idle reader
// behind it: the parser's (20,000 names; the comment keeps the plain scanner out) or the plain
// scanner's (20,000 attributes on one element).
TEST(EnvelopeReaderPool, ReaderGrownPastItsBoundIsReleased) {
    std::string manyNames;
    std::string manyAttributes = "<e";
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i);
        manyNames += "<e" + n + " xmlns:p" + n + "=\"urn:" + n + "\"/>";
        manyAttributes += " a" + n + "=\"" + n + "\"";
    }
    for (const std::string& response : {manyNames + "<!---->", manyAttributes + "/>"}) {
        IdleEnvelopeReaders().Empty();
        ReadOnce(Reply(Response(response)));
        EXPECT_EQ(0u, IdleEnvelopeReaders().idle());
    }
}

// The stop sequence gives the idle readers back before anything else.
TEST(EnvelopeReaderPool, StopSequenceReleasesIdleReaders) {
    ReadOnce(Reply(Response("<r>1</r>")));
    ASSERT_GT(IdleEnvelopeReaders().idle(), 0u);
    // This process started none of the library's steps, so only the hooks run.
    platform::StopLibrary();
    EXPECT_EQ(0u, IdleEnvelopeReaders().idle());
    ReadOnce(Reply(Response("<r>1</r>")));
    EXPECT_EQ(1u, IdleEnvelopeReaders().idle());
}

}  // namespace
}  // namespace emrclient
