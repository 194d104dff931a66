// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary received bytes to the SOAP response reader. Every way out other than a
// value list or the library's and the XML library's own exceptions is a finding, and so is
// any report of the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "soap/comm_exception.h"
#include "soap/soap_protocol11.h"

namespace {

bool HasEnvelope(const std::string& reply) {
    return reply.find("<soap:Envelope") != std::string::npos ||
           reply.find("<SOAP:Envelope") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    emrclient::SoapProtocol11 protocol;
    emrclient::ResultList results = {u"stale"};
    bool returned = false;
    try {
        protocol.ParseResponse(reply, u"GetXml", results);
        returned = true;
    } catch (const emrclient::CCommException&) {
    } catch (const xercesc::XMLException&) {
    } catch (const xercesc::DOMException&) {
    }
    // Values arrive only after every check has passed, and only from a found envelope.
    if ((!returned && !results.empty()) || (returned && !HasEnvelope(reply))) {
        std::abort();
    }
    return 0;
}
