// The request envelope built as a DOM tree and written by Xerces-C's DOM serializer, as the
// request writer did before it wrote the envelope as text: the reference that writer must
// match byte for byte. Kept apart from the library's own DOM path so that a change to either
// shows up in the differential tests.
#pragma once

#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMLSException.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "platform/wide_string.h"
#include "soap/param_map.h"
#include "text/xml_owned.h"

namespace emrclient::testing {

// The envelope's bytes, UTF-8. A name that is no XML name lets the DOM's DOMException pass,
// as createElement raises it; a character XML 1.0 cannot carry ends the write, and the bytes
// written up to there are the result. Xerces-C must be initialised.
inline std::string DomRequestBody(const WideString& method, const WideString& methodNamespace,
                                  const ParamMap& params) {
    using namespace xercesc;
    XmlOwned<DOMDocument> document(
        XmlImplementation().createDocument(XMLPlatformUtils::fgMemoryManager));
    DOMElement* envelope = document->createElement(u"soap:Envelope");
    envelope->setAttribute(u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance");
    envelope->setAttribute(u"xmlns:xsd", u"http://www.w3.org/2001/XMLSchema");
    envelope->setAttribute(u"xmlns:soap", u"http://schemas.xmlsoap.org/soap/envelope/");
    document->appendChild(envelope);
    DOMElement* body = document->createElement(u"soap:Body");
    DOMElement* methodElement = document->createElement(method.c_str());
    methodElement->setAttribute(u"xmlns", methodNamespace.c_str());
    for (const auto& [name, value] : params) {
        DOMElement* parameter = document->createElement(name.c_str());
        parameter->setTextContent(value.c_str());
        methodElement->appendChild(parameter);
    }
    body->appendChild(methodElement);
    envelope->appendChild(body);

    MemBufFormatTarget target;
    XmlOwned<DOMLSSerializer> serializer(XmlImplementation().createLSSerializer());
    XmlOwned<DOMLSOutput> output(XmlImplementation().createLSOutput());
    output->setByteStream(&target);
    output->setEncoding(u"utf-8");
    try {
        serializer->write(document.get(), output.get());
    } catch (const DOMLSException&) {
        // A failed write, reported by exception instead of the result: the bytes stay.
    }
    return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

}  // namespace emrclient::testing
