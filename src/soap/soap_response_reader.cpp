// SPDX-License-Identifier: Apache-2.0
// Reads a reply envelope the way the record services write it. Elements are found by their
// qualified names exactly as the services spell them, prefix included ("soap:Body",
// "SOAP:Fault" or "soap:Fault"); namespace URIs are never compared. So an envelope whose
// prefix "soap" is bound to any URI is read, and one that names its elements with another
// prefix ("s:Body") has no body as far as this reader is concerned.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "soap/comm_exception.h"
#include "soap/envelope_reader_pool.h"
#include "soap/messages.h"
#include "soap/soap_protocol11.h"

namespace emrclient {

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// Only the position of the envelope matters: status line and headers are never read, and
// the upper-case form counts only when the usual one is absent.
std::size_t FindEnvelope(std::string_view reply) {
    std::size_t start = reply.find("<soap:Envelope");
    if (start == kNotFound) {
        start = reply.find("<SOAP:Envelope");
    }
    return start;
}

}  // namespace

void SoapProtocol11::ParseResponse(std::string_view reply, const WideString& method,
                                   ResultList& results) {
    results.clear();
    const std::size_t start = FindEnvelope(reply);
    if (start == kNotFound) {
        throw CCommException(messages::kNoEnvelopePrefix + method);
    }
    // The cut starts at an element, after any XML declaration, so it is read as UTF-8. The
    // parser counts bytes in 32 bits; a longer envelope cannot be parsed at all.
    const std::size_t length = reply.size() - start;
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw CCommException(messages::kBadEnvelope);
    }
    // An envelope that is not well-formed was cut or broken on its way: whatever it held
    // before the error is no reply.
    PooledEnvelopeReader reader;
    reader->Read(reply.data() + start, static_cast<std::uint32_t>(length), results);
}

}  // namespace emrclient
