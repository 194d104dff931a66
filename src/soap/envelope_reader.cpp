// SPDX-License-Identifier: Apache-2.0
#include "soap/envelope_reader.h"

#include <string_view>
#include <utility>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLString.hpp>

#include "soap/comm_exception.h"
#include "soap/messages.h"
#include "text/utf16_units_bound.h"

namespace emrclient {

using namespace xercesc;

namespace {

// The service reports its own errors in the SOAP header as this prefix and the message.
constexpr std::u16string_view kErrorHeaderPrefix = u"error:00000:";

constexpr std::u16string_view kUpperFault = u"SOAP:Fault";
constexpr std::u16string_view kLowerFault = u"soap:Fault";
constexpr std::u16string_view kHeader = u"soap:Header";
constexpr std::u16string_view kBody = u"soap:Body";

// A header or fault text kept past its call would be memory the pool holds for nothing.
constexpr std::size_t kKeptTextUnits = 1024;

void Forget(WideString& text) {
    if (text.capacity() > kKeptTextUnits) {
        WideString().swap(text);
    } else {
        text.clear();
    }
}

}  // namespace

EnvelopeReader::EnvelopeReader() : reader_(*this, *this) {}

void EnvelopeReader::Reset() {
    depth_.Reset();
    for (FirstElementText* first : {&upperFault_, &lowerFault_, &header_}) {
        first->found = false;
        first->openDepth = 0;
        Forget(first->text);
    }
    headers_ = 0;
    bodies_ = 0;
    bodyDepth_ = 0;
    bodyChildren_ = 0;
    responseIsElement_ = false;
    responseDepth_ = 0;
    values_.clear();
    inCdata_ = false;
    lastWasText_ = false;
}

void EnvelopeReader::Read(const char* envelope, std::uint32_t byteLength, ResultList& results) {
    // Whatever way the call ends, the pooled reader keeps none of its texts.
    struct ResetOnExit {
        EnvelopeReader& reader;
        ~ResetOnExit() { reader.Reset(); }
    } reset{*this};
    Reset();
    envelope_ = std::string_view(envelope, byteLength);
    if (!ReadPlain(envelope, byteLength)) {
        Reset();
        if (reader_.Parse(envelope, byteLength) != SaxBufferReader::Outcome::Whole) {
            throw CCommException(messages::kBadEnvelope);
        }
    }
    ThrowIfFailed();
    if (responseIsElement_) {
        results = std::move(values_);
        values_ = ResultList();
    }
}

// Too deep for the plain scanner is left to the parser too, which gives the same outcome.
bool EnvelopeReader::ReadPlain(const char* envelope, std::uint32_t byteLength) {
    try {
        return plainScanner_.Scan(std::string_view(envelope, byteLength), *this);
    } catch (const ElementDepth::TooDeep&) {
        return false;
    }
}

// The checks in the order of the DOM walk this reader replaces.
void EnvelopeReader::ThrowIfFailed() const {
    for (const FirstElementText* fault : {&upperFault_, &lowerFault_}) {
        if (fault->found) {
            throw CCommException(messages::kFaultPrefix, fault->text);
        }
    }
    // A header counts only when it is the one header and holds more than the bare prefix.
    const std::u16string_view header = header_.text;
    if (headers_ == 1 && header.size() > kErrorHeaderPrefix.size() &&
        header.substr(0, kErrorHeaderPrefix.size()) == kErrorHeaderPrefix) {
        throw CCommException(u"", header.substr(kErrorHeaderPrefix.size()));
    }
    if (bodies_ != 1) {
        throw CCommException(messages::kNoSingleBody);
    }
    if (bodyChildren_ != 1) {
        throw CCommException(messages::kNoSingleResponse);
    }
}

void EnvelopeReader::ChildNode(unsigned parent, NodeKind kind, const XMLCh* data,
                               std::size_t length) {
    if (bodyDepth_ != 0 && parent == bodyDepth_) {
        if (bodyChildren_ < 2 && ++bodyChildren_ == 1 && kind == NodeKind::Element) {
            responseIsElement_ = true;
            responseDepth_ = parent + 1;
        }
    } else if (responseDepth_ != 0 && parent == responseDepth_) {
        values_.emplace_back(data, length);
    }
}

void EnvelopeReader::startElement(const XMLCh*, const XMLCh*, const XMLCh* qualifiedName,
                                  const Attributes&) {
    StartElement(qualifiedName);
}

void EnvelopeReader::StartElement(std::u16string_view name) {
    const unsigned depth = depth_.Enter();
    ChildNode(depth - 1, NodeKind::Element, u"", 0);
    lastWasText_ = false;
    if (name == kUpperFault || name == kLowerFault) {
        FirstElementText& fault = name == kUpperFault ? upperFault_ : lowerFault_;
        if (!fault.found) {
            fault.found = true;
            fault.openDepth = depth;
        }
    } else if (name == kHeader) {
        if (headers_ < 2 && ++headers_ == 1) {
            header_.found = true;
            header_.openDepth = depth;
        }
    } else if (name == kBody) {
        if (bodies_ < 2 && ++bodies_ == 1) {
            bodyDepth_ = depth;
        }
    }
}

void EnvelopeReader::endElement(const XMLCh*, const XMLCh*, const XMLCh*) {
    EndElement();
}

void EnvelopeReader::EndElement() {
    const unsigned depth = depth_.depth();
    for (FirstElementText* first : {&upperFault_, &lowerFault_, &header_}) {
        if (first->openDepth == depth) {
            first->openDepth = 0;
        }
    }
    if (bodyDepth_ == depth) {
        bodyDepth_ = 0;
    }
    if (responseDepth_ == depth) {
        responseDepth_ = 0;
    }
    depth_.Leave();
    lastWasText_ = false;
}

void EnvelopeReader::characters(const XMLCh* chars, XMLSize_t length) {
    Characters(std::u16string_view(chars, length));
}

void EnvelopeReader::Characters(std::u16string_view text) {
    if (depth_.depth() == 0) {
        return;
    }
    if (inCdata_) {
        ChildNode(depth_.depth(), NodeKind::Text, u"", 0);
        lastWasText_ = false;
    } else if (!lastWasText_) {
        ChildNode(depth_.depth(), NodeKind::Text, u"", 0);
        lastWasText_ = true;
    }
    for (FirstElementText* first : {&upperFault_, &lowerFault_, &header_}) {
        if (first->openDepth != 0) {
            first->text.append(text);
        }
    }
    // Inside the response: the text of one of its child elements, or a text child itself.
    if (responseDepth_ != 0 && depth_.depth() >= responseDepth_) {
        WideString& value = values_.back();
        // The first value is the record. It gets its room at once, as much as a count of the
        // envelope's bytes finds. Grown by doubling, a large one is copied on the way, takes
        // up to three times its size at the last step (more than a 32-bit host's address space
        // holds beside the reply), and leaves blocks in the C runtime's heap that it may give
        // back after every call, so that every call faults its pages in anew. Measured
        // (bench/record_exports_bench, each alone against growing): an 8 MiB chart 8,782 page
        // faults and 49-50 ms a call growing, none and 32-33 ms counted; the 8 MiB day document
        // as a record 0.94-0.97 of the time. A 16 MiB record against one receive and one
        // conversion of its document: 1.42-1.45 growing, 1.56-1.58 with the count made eight
        // bytes at a time, 1.42-1.44 sixteen at a time.
        if (value.empty() && values_.size() == 1) {
            value.reserve(Utf16UnitsBound(envelope_));
        }
        value.append(text);
    }
}

void EnvelopeReader::ignorableWhitespace(const XMLCh* chars, XMLSize_t length) {
    Characters(std::u16string_view(chars, length));
}

// The DOM walk this reader replaces made each processing instruction a node, and the DOM checks
// the target by XML 1.0's older name rules, which the parser's do not: a target such as "pi"
// followed by U+1F600 makes the DOM's DOMException. It passes here too, at the same place of
// the envelope, before any later error.
void EnvelopeReader::processingInstruction(const XMLCh* target, const XMLCh* data) {
    if (!XMLChar1_0::isValidName(target)) {
        throw DOMException(DOMException::INVALID_CHARACTER_ERR);
    }
    if (depth_.depth() == 0) {
        return;
    }
    ChildNode(depth_.depth(), NodeKind::Other, data, XMLString::stringLen(data));
    lastWasText_ = false;
}

void EnvelopeReader::comment(const XMLCh* chars, XMLSize_t length) {
    if (depth_.depth() == 0) {
        return;
    }
    ChildNode(depth_.depth(), NodeKind::Other, chars, length);
    lastWasText_ = false;
}

}  // namespace emrclient
