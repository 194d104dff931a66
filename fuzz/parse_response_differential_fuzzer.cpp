// SPDX-License-Identifier: Apache-2.0
// The one-pass reply reader against the DOM walk it replaced (tests/soap/dom_response_reference.h)
// on arbitrary received bytes: both must give the same values, or the same message, or the
// same kind of Xerces-C exception. Bytes without an envelope are also read wrapped in one, so
// the mutations reach the Body. The library's reader comes from its pool, so every input also
// checks that nothing of the inputs before it is seen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "soap/dom_response_reference.h"
#include "soap/reply_outcome.h"
#include "soap/soap_protocol11.h"

namespace {

using emrclient::ResultList;
using emrclient::testing::OutcomeOf;

void ExpectSameOutcome(const std::string& reply) {
    const auto byDom = OutcomeOf([&](ResultList& results) {
        emrclient::testing::DomParseResponse(reply, u"GetXml", results);
    });
    emrclient::SoapProtocol11 protocol;
    const auto byReader =
        OutcomeOf([&](ResultList& results) { protocol.ParseResponse(reply, u"GetXml", results); });
    if (!(byDom == byReader)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    ExpectSameOutcome(reply);
    if (reply.find("<soap:Envelope") == std::string::npos &&
        reply.find("<SOAP:Envelope") == std::string::npos) {
        ExpectSameOutcome("<soap:Envelope xmlns:soap=\"u\"><soap:Body>" + reply +
                          "</soap:Body></soap:Envelope>");
    }
    return 0;
}
