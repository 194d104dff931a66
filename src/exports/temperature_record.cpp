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

// Marks every element with xid = its tag name. The elements are collected before the first
// change: a live list restarts its walk after every change of the document, which would make
// the marking quadratic in the number of elements.
void MarkElements(DOMDocument& document) {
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
    for (DOMElement* element : elements) {
        WideString tagName = element->getTagName();
        element->setAttribute(u"xid", tagName.c_str());
    }
}

}  // namespace

WideString FetchTemperatureRecord(const WideString& server, const WideString& patientId,
                                  const WideString& residenceNo) {
    WebServiceClient client(EndpointUrl(server, kTemperaturePath), settings::kServiceNamespace);
    WideString entireRecord = client.Call(
        u"GetEntireRecord",
        {{u"bstrEventNo", residenceNo}, {u"bstrPatientID", patientId}, {u"lngWeek", u"1"}});
    XmlBufferDocument entireHolder(entireRecord);
    DOMDocument* entire = entireHolder.GetDocument();
    WideString date;
    if (entire == nullptr || !FindDate(*entire, date)) {
        return WideString();
    }
    WideString dayRecord = client.Call(
        u"GetDayRecord",
        {{u"bstrDate", date}, {u"bstrEventNo", residenceNo}, {u"bstrPatientID", patientId}});
    XmlBufferDocument dayHolder(dayRecord);
    DOMDocument* day = dayHolder.GetDocument();
    if (day == nullptr) {
        return WideString();
    }
    MarkElements(*day);
    DomWriter writer;
    return writer.Write(*day);
}

}  // namespace emrclient
