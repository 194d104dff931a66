// SPDX-License-Identifier: Apache-2.0
#include "soap/dom_envelope.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "text/dom_writer.h"
#include "text/xml_owned.h"

namespace emrclient {

using namespace xercesc;

namespace {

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

void Serialize(const DOMDocument& document, std::string& body) {
    StringTarget target(body);
    DomWriter writer;
    writer.WriteTo(document, target, u"utf-8");
}

}  // namespace

void AppendEnvelopeByDom(const WideString& method, const WideString& methodNamespace,
                         const ParamMap& params, std::string& body) {
    Serialize(*MakeEnvelope(method, methodNamespace, params), body);
}

}  // namespace emrclient
