#include <cstdint>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "soap/envelope_text.h"
#include "soap/soap_protocol11.h"
#include "soap/unwritable_parameter.h"
#include "text/conversions.h"
#include "text/dom_writer.h"
#include "text/xml_owned.h"

namespace emrclient {

using namespace xercesc;

namespace {

// Ends the header block (entry 5) and follows the envelope (entry 7).
constexpr char kCrLf[] = "\r\n";

constexpr XMLCh kXmlSchemaInstanceNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";
constexpr XMLCh kXmlSchemaNamespace[] = u"http://www.w3.org/2001/XMLSchema";
constexpr XMLCh kSoapEnvelopeNamespace[] = u"http://schemas.xmlsoap.org/soap/envelope/";

// Elements are made by plain qualified name and the namespace declarations are ordinary
// attributes: the tree carries the prefixes exactly as the service expects them, and the
// parameters fall under the method element's default namespace.
XmlOwned<DOMDocument> MakeEnvelope(const WideString& method, const WideString& methodNamespace,
                                   const ParamMap& params) {
    XmlOwned<DOMDocument> document(
        XmlImplementation().createDocument(XMLPlatformUtils::fgMemoryManager));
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

// Appends the serializer's bytes to the body as they come.
class StringTarget final : public XMLFormatTarget {
  public:
    explicit StringTarget(std::string& text) : text_(text) {}

    void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter*) override {
        text_.append(reinterpret_cast<const char*>(bytes), count);
    }

  private:
    std::string& text_;
};

// The writer's defaults write an XML declaration and no extra whitespace. Every value is one
// XML 1.0 can carry (CheckWritable came first), so the write does not stop part way.
void Serialize(const DOMDocument& document, std::string& body) {
    StringTarget target(body);
    DomWriter writer;
    writer.WriteTo(document, target, u"utf-8");
}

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
    Serialize(*MakeEnvelope(method, methodNamespace, params), body);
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
