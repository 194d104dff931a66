// SPDX-License-Identifier: Apache-2.0
#include "exports/temperature_chart.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <optional>
#include <string_view>
#include <vector>

#include "exports/record_services.h"
#include "text/dom_writer.h"

namespace emrclient {

using namespace xercesc;

namespace {

constexpr char16_t kMarkName[] = u"xid";
// What one mark adds to the serialized text besides the tag name: ' xid="' and '"'.
constexpr std::size_t kMarkUnits = std::u16string_view(u" xid=\"\"").size();

// The text of the first "intime" element; nothing when there is none.
std::optional<WideString> FirstInTime(DOMDocument& document) {
    DOMNodeList* intimes = document.getElementsByTagName(u"intime");
    if (intimes == nullptr || intimes->getLength() == 0) {
        return std::nullopt;
    }
    const XMLCh* text = intimes->item(0)->getTextContent();
    return WideString(text != nullptr ? text : u"");
}

// The first reply's date; its text and document are gone before the second call.
std::optional<WideString> DateOfEntireRecord(const WideString& entireRecord) {
    XmlBufferDocument holder(entireRecord);
    DOMDocument* entire = holder.GetDocument();
    return entire != nullptr ? FirstInTime(*entire) : std::nullopt;
}

// Marks every element with xid = its tag name and gives the number of UTF-16 units the marks
// add to the serialized text. The elements are collected before the first change: a live list
// restarts its walk after every change of the document, which would make the marking
// quadratic in the number of elements.
std::size_t MarkElements(DOMDocument& document) {
    DOMNodeList* all = document.getElementsByTagName(u"*");
    const XMLSize_t count = all->getLength();
    std::vector<DOMElement*> elements;
    elements.reserve(count);
    for (XMLSize_t i = 0; i < count; ++i) {
        DOMNode* node = all->item(i);
        if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
            elements.push_back(static_cast<DOMElement*>(node));
        }
    }
    std::size_t added = 0;
    for (DOMElement* element : elements) {
        const XMLCh* tagName = element->getTagName();
        element->setAttribute(kMarkName, tagName);
        added += kMarkUnits + std::char_traits<char16_t>::length(tagName);
    }
    return added;
}

}  // namespace

TemperatureChart TemperatureChart::Fetch(const WideString& server, const WideString& patientId,
                                         const WideString& residenceNo, CallTrace* trace) {
    TemperatureChart chart;
    WebServiceClient client = ServiceClient(server, kTemperaturePath);
    std::optional<WideString> date = DateOfEntireRecord(client.Call(
        kGetEntireRecord.name, kGetEntireRecord.Parameters({residenceNo, patientId, u"1"}), trace));
    if (!date) {
        return chart;
    }
    WideString dayRecord = client.Call(
        kGetDayRecord.name, kGetDayRecord.Parameters({*date, residenceNo, patientId}), trace);
    chart.holder_ = std::make_unique<XmlBufferDocument>(dayRecord);
    chart.day_ = chart.holder_->GetDocument();
    if (chart.day_ == nullptr) {
        chart.holder_.reset();
        return chart;
    }
    // The marks and the writing grow with the tree: they stay under the parse's bound, and a
    // chart they would take past it fails the call (Xerces-C's OutOfMemoryException) instead
    // of taking the host's memory.
    chart.holder_->BoundFurtherWork();
    // The document holds copies of everything it needs, and the holder never parses again
    // once it has a document: the reply text can go before the serialized copy is made.
    const std::size_t replyUnits = dayRecord.size();
    WideString().swap(dayRecord);
    // Room for the reply as it came, its marks, the writer's declaration and the writer's
    // escaping. Room that is never written is never touched and costs no memory.
    const std::size_t expected = replyUnits + MarkElements(*chart.day_);
    chart.expectedUnits_ = expected + expected / 4 + 64;
    return chart;
}

WideString TemperatureChart::WriteUtf16() const {
    if (day_ == nullptr) {
        return WideString();
    }
    return DomWriter().Write(*day_, expectedUnits_);
}

std::string TemperatureChart::WriteAnsi() const {
    if (day_ == nullptr) {
        return std::string();
    }
    // Two bytes a unit: enough in a double-byte code page.
    return DomWriter().WriteAnsi(*day_, 2 * expectedUnits_);
}

}  // namespace emrclient
