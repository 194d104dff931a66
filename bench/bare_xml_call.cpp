// SPDX-License-Identifier: Apache-2.0
#include "bare_xml_call.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSParser.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>

namespace emrclient::bench {

using namespace xercesc;

// Builds and parses SOAP messages with nothing but Xerces-C, so that this work can be timed by
// itself. The writer builds a DOM tree, serializes it into memory and returns only the byte count,
// while the parser reports only whether a document element came out. Every call makes its own
// serializer or parser and releases it before returning, so no state passes between calls.
// XMLPlatformUtils::Initialize must have run before any of them.
std::size_t BareWriteRequest(const std::u16string& methodName, const BareParameters& parameters) {
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    DOMDocument* document = implementation->createDocument();
    DOMElement* envelope = document->createElement(u"soap:Envelope");
    envelope->setAttribute(u"xmlns:soap", u"http://schemas.xmlsoap.org/soap/envelope/");
    envelope->setAttribute(u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance");
    envelope->setAttribute(u"xmlns:xsd", u"http://www.w3.org/2001/XMLSchema");
    document->appendChild(envelope);
    DOMElement* body = document->createElement(u"soap:Body");
    envelope->appendChild(body);
    DOMElement* method = document->createElement(methodName.c_str());
    method->setAttribute(u"xmlns", u"urn:wsORDO");
    body->appendChild(method);
    for (const auto& [name, value] : parameters) {
        DOMElement* parameter = document->createElement(name.c_str());
        parameter->setTextContent(value.c_str());
        method->appendChild(parameter);
    }
    auto* ls = static_cast<DOMImplementationLS*>(implementation);
    DOMLSSerializer* writer = ls->createLSSerializer();
    DOMLSOutput* output = ls->createLSOutput();
    MemBufFormatTarget target;
    output->setByteStream(&target);
    output->setEncoding(u"UTF-8");
    // The target must be attached and the encoding set before this call, since the output object
    // tells the serializer where and how to write.
    writer->write(document, output);
    const std::size_t written = target.getLen();
    output->release();
    writer->release();
    document->release();
    return written;
}

bool BareParse(const void* bytes, std::size_t length, const char16_t* encoding) {
    auto* implementation =
        static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(u"LS"));
    DOMLSParser* parser =
        implementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    // The source reads the caller's buffer in place and does not own it, so the bytes must stay
    // alive until the parse ends.
    MemBufInputSource source(static_cast<const XMLByte*>(bytes), length, u"",
                             /*adoptBuffer=*/false);
    if (encoding != nullptr) {
        source.setEncoding(encoding);
    }
    // The wrapper must not adopt the source, which is a local and would otherwise be deleted a
    // second time.
    Wrapper4InputSource input(&source, /*adoptFlag=*/false);
    const DOMDocument* parsed = parser->parse(&input);
    // The parser owns the document, so the result is worked out before release frees both.
    const bool complete = parsed != nullptr && parsed->getDocumentElement() != nullptr;
    parser->release();
    return complete;
}

bool BareParseReply(const std::string& reply) {
    const std::size_t envelope = reply.find("<soap:Envelope");
    return envelope != std::string::npos &&
           BareParse(reply.data() + envelope, reply.size() - envelope);
}

}  // namespace emrclient::bench
