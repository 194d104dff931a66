// SPDX-License-Identifier: Apache-2.0
#include <cstdint>
#include <string>

#include "soap/dom_envelope.h"
#include "soap/envelope_text.h"
#include "soap/soap_protocol11.h"
#include "soap/unwritable_parameter.h"
#include "text/conversions.h"

namespace emrclient {

namespace {

// Ends the header block (entry 5) and follows the envelope (entry 7).
constexpr char kCrLf[] = "\r\n";

// The envelope as text where AppendEnvelopeText can write it, which is every request a record
// service is sent; otherwise the DOM tree and its serializer, which also raise the DOM's
// exception for a name that is no XML name.
void WriteEnvelope(const WideString& method, const WideString& methodNamespace,
                   const ParamMap& params, std::string& body) {
    body.clear();
    if (AppendEnvelopeText(method, methodNamespace, params, body)) {
        return;
    }
    body.clear();
    AppendEnvelopeByDom(method, methodNamespace, params, body);
}

iovec PieceOf(const std::string& text) {
    return platform::IoVector(text.data(), text.size());
}

}  // namespace

void SoapProtocol11::BuildRequest(const WideString& method, const ParamMap& params,
                                  RequestBuffers& buffers) {
    const platform::CodePage cp = GetThreadAnsiCodePage();
    // Without a UTF-16 form of the namespace, or an 8-bit form of the method name, the empty
    // text stands in: the request is still well formed and the service decides.
    const WideString methodNamespace =
        ThreadAnsiToWide(serviceNamespace_.c_str(), cp).value_or(WideString());
    const std::string narrowMethod = WideToThreadAnsi(method.c_str(), cp).value_or(std::string());

    CheckWritable(params);
    WriteEnvelope(method, methodNamespace, params, body_);

    // HTTP/1.1 requires the Host header; the port is always written, also the default 80.
    hostLine_.assign("Host: ")
        .append(host_)
        .append(":")
        .append(std::to_string(static_cast<std::uint32_t>(port_)))
        .append(kCrLf);
    contentLengthLine_.assign("Content-Length: ")
        .append(std::to_string(body_.size()))
        .append(kCrLf);
    // The action URI is the namespace and the method joined by exactly one "/".
    soapActionLine_.assign("SOAPAction: \"").append(serviceNamespace_);
    if (soapActionLine_.back() != '/') {
        soapActionLine_.push_back('/');
    }
    soapActionLine_.append(narrowMethod).append("\"").append(kCrLf);

    buffers[0] = PieceOf(requestLine_);
    buffers[1] = PieceOf(hostLine_);
    buffers[2] = PieceOf(contentTypeLine_);
    buffers[3] = PieceOf(contentLengthLine_);
    buffers[4] = PieceOf(soapActionLine_);
    buffers[5] = platform::IoVector(kCrLf, 2);
    buffers[6] = PieceOf(body_);
    buffers[7] = platform::IoVector(kCrLf, 2);
}

}  // namespace emrclient
