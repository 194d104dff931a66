#include <cstdint>
#include <memory>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSException.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "soap/soap_protocol11.h"
#include "text/conversions.h"

namespace emrclient {

using namespace xercesc;

namespace {

// Ends the header block (entry 5) and follows the envelope (entry 7).
constexpr char kCrLf[] = "\r\n";

constexpr XMLCh kLs[] = u"LS";
constexpr XMLCh kXmlSchemaInstanceNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";
constexpr XMLCh kXmlSchemaNamespace[] = u"http://www.w3.org/2001/XMLSchema";
constexpr XMLCh kSoapEnvelopeNamespace[] = u"http://schemas.xmlsoap.org/soap/envelope/";

template <typename T>
struct Release {
    void operator()(T* object) const { object->release(); }
};
template <typename T>
using Owned = std::unique_ptr<T, Release<T>>;

// Elements are made by plain qualified name and the namespace declarations are ordinary
// attributes: the tree carries the prefixes exactly as the service expects them, and the
// parameters fall under the method element's default namespace.
Owned<DOMDocument> MakeEnvelope(DOMImplementation& implementation, const WideString& method,
                                const WideString& methodNamespace, const ParamMap& params) {
    Owned<DOMDocument> document(implementation.createDocument(XMLPlatformUtils::fgMemoryManager));
    DOMElement* envelope = document->createElement(u"soap:Envelope");
    envelope->setAttribute(u"xmlns:xsi", kXmlSchemaInstanceNamespace);
    envelope->setAttribute(u"xmlns:xsd", kXmlSchemaNamespace);
    envelope->setAttribute(u"xmlns:soap", kSoapEnvelopeNamespace);
    document->appendChild(envelope);

    DOMElement* body = document->createElement(u"soap:Body");
    DOMElement* methodElement = document->createElement(method.c_str());
    methodElement->setAttribute(u"xmlns", methodNamespace.c_str());
    for (const auto& [name, value] : params) {
        DOMElement* parameter = document->createElement(name.c_str());
        // One text node: the serializer escapes markup characters as character data.
        parameter->setTextContent(value.c_str());
        methodElement->appendChild(parameter);
    }
    body->appendChild(methodElement);
    envelope->appendChild(body);
    return document;
}

// The serializer's defaults write an XML declaration and no extra whitespace. A failed write
// (a value holding a character that XML 1.0 cannot carry, such as U+0001 or a lone
// surrogate) is not reported: whatever bytes it left are the body, Content-Length counts
// them, and the service answers the malformed envelope with its own fault.
void Serialize(DOMImplementation& implementation, const DOMDocument& document,
               MemBufFormatTarget& target) {
    Owned<DOMLSSerializer> serializer(implementation.createLSSerializer());
    Owned<DOMLSOutput> output(implementation.createLSOutput());
    output->setByteStream(&target);
    output->setEncoding(u"utf-8");
    target.reset();
    try {
        serializer->write(&document, output.get());
    } catch (const DOMLSException&) {
        // Without an error handler the serializer reports a failed write by this exception.
    }
}

iovec Entry(const std::string& text) {
    return platform::IoVector(text.data(), text.size());
}

iovec Entry(const MemBufFormatTarget& target) {
    return platform::IoVector(target.getRawBuffer(), target.getLen());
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

    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(kLs);
    {
        Owned<DOMDocument> document =
            MakeEnvelope(*implementation, method, methodNamespace, params);
        Serialize(*implementation, *document, body_);
    }

    // HTTP/1.1 requires the Host header; the port is always written, also the default 80.
    hostLine_.assign("Host: ")
        .append(host_)
        .append(":")
        .append(std::to_string(static_cast<std::uint32_t>(port)))
        .append(kCrLf);
    contentLengthLine_.assign("Content-Length: ")
        .append(std::to_string(body_.getLen()))
        .append(kCrLf);
    // The action URI is the namespace and the method joined by exactly one "/".
    soapActionLine_.assign("SOAPAction: \"").append(serviceNamespace_);
    if (soapActionLine_.back() != '/') {
        soapActionLine_.push_back('/');
    }
    soapActionLine_.append(narrowMethod).append("\"").append(kCrLf);

    buffers[0] = Entry(requestLine_);
    buffers[1] = Entry(hostLine_);
    buffers[2] = Entry(contentTypeLine_);
    buffers[3] = Entry(contentLengthLine_);
    buffers[4] = Entry(soapActionLine_);
    buffers[5] = platform::IoVector(kCrLf, 2);
    buffers[6] = Entry(body_);
    buffers[7] = platform::IoVector(kCrLf, 2);
}

}  // namespace emrclient
