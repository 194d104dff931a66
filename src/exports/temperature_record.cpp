#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <vector>

#include "exports/dom_writer.h"
#include "exports/record_fetches.h"
#include "platform/settings.h"
#include "soap/web_service_client.h"
#include "text/xml_buffer_document.h"

namespace emrclient {

using namespace xercesc;

namespace {

// The text of the first "intime" element, or nothing when there is none.
bool FindDate(DOMDocument& document, WideString& date) {
    DOMNodeList* intimes = document.getElementsByTagName(u"intime");
    if (intimes == nullptr || intimes->getLength() == 0) {
        return false;
    }
    const XMLCh* text = intimes->item(0)->getTextContent();
    date = text != nullptr ? text : u"";
    return true;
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
        element->setAttribute(u"xid", tagName);
        // ' xid="' + name + '"'
        added += 7 + std::char_traits<char16_t>::length(tagName);
    }
    return added;
}

// The first reply's date, or nothing when it gives no document or no "intime" element. Its
// text and document are gone before the second call.
bool DateOfEntireRecord(const WideString& entireRecord, WideString& date) {
    XmlBufferDocument holder(entireRecord);
    DOMDocument* entire = holder.GetDocument();
    return entire != nullptr && FindDate(*entire, date);
}

// The day's chart, marked, handed to serialize with room for its text in UTF-16 units; the
// empty result when a reply does not give what the next step needs.
template <typename Text, typename Serialize>
Text SerializedChart(const WideString& server, const WideString& patientId,
                     const WideString& residenceNo, Serialize serialize) {
    WebServiceClient client(EndpointUrl(server, kTemperaturePath), settings::kServiceNamespace);
    WideString date;
    if (!DateOfEntireRecord(client.Call(u"GetEntireRecord", {{u"bstrEventNo", residenceNo},
                                                             {u"bstrPatientID", patientId},
                                                             {u"lngWeek", u"1"}}),
                            date)) {
        return Text();
    }
    WideString dayRecord = client.Call(
        u"GetDayRecord",
        {{u"bstrDate", date}, {u"bstrEventNo", residenceNo}, {u"bstrPatientID", patientId}});
    XmlBufferDocument dayHolder(dayRecord);
    DOMDocument* day = dayHolder.GetDocument();
    if (day == nullptr) {
        return Text();
    }
    // The document holds copies of everything it needs, and the holder never parses again
    // once it has a document: the reply text can go before the serialized copy is made.
    const std::size_t replyUnits = dayRecord.size();
    WideString().swap(dayRecord);
    const std::size_t marks = MarkElements(*day);
    // Room for the reply as it came, its marks, the writer's declaration and the writer's
    // escaping, so the result never has to grow by a copy of itself. Room that is never
    // written is never touched and costs no memory.
    const std::size_t expected = replyUnits + marks;
    DomWriter writer;
    return serialize(writer, *day, expected + expected / 4 + 64);
}

}  // namespace

WideString FetchTemperatureRecord(const WideString& server, const WideString& patientId,
                                  const WideString& residenceNo) {
    return SerializedChart<WideString>(server, patientId, residenceNo,
                                       [](DomWriter& writer, const DOMDocument& day,
                                          std::size_t units) { return writer.Write(day, units); });
}

std::string FetchTemperatureRecordAnsi(const WideString& server, const WideString& patientId,
                                       const WideString& residenceNo) {
    return SerializedChart<std::string>(
        server, patientId, residenceNo,
        [](DomWriter& writer, const DOMDocument& day, std::size_t units) {
            // Two bytes a unit: enough in a double-byte code page.
            return writer.WriteAnsi(day, 2 * units);
        });
}

}  // namespace emrclient
