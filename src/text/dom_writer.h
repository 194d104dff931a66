// SPDX-License-Identifier: Apache-2.0
// Serializes DOM nodes: one serializer, kept for every text written with it.
#pragma once

#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/XMLFormatter.hpp>

#include <cstddef>
#include <string>

#include "platform/wide_string.h"
#include "text/xml_owned.h"

namespace emrclient {

// The serializer's defaults hold: a document comes with its XML declaration, nothing is
// indented, no byte-order mark is written.
//
//   DomWriter writer;
//   WideString text = writer.Write(*document);          // UTF-16
//   std::string ansi = writer.WriteAnsi(*document);     // the system ANSI code page
class DomWriter {
  public:
    DomWriter();

    // The node serialized with everything inside it, in the encoding named, to target. False
    // when the serializer reports a failed write (among others, a character the encoding or
    // XML 1.0 cannot carry); whatever bytes it wrote before stay in target.
    bool WriteTo(const xercesc::DOMNode& node, xercesc::XMLFormatTarget& target,
                 const XMLCh* encoding);

    // The node as the library's own UTF-16. Throws when the writer gives no text, so a record
    // is never built from a part that went missing. expectedUnits sizes the result up front.
    WideString Write(const xercesc::DOMNode& node, std::size_t expectedUnits = 0);
    // The same text in the system ANSI code page, encoded while it is written: the bytes of
    // WideToAnsi(Write(node)) without the whole UTF-16 text ever being held.
    std::string WriteAnsi(const xercesc::DOMNode& node, std::size_t expectedBytes = 0);

  private:
    void WriteUtf16(const xercesc::DOMNode& node, xercesc::XMLFormatTarget& target);

    XmlOwned<xercesc::DOMLSSerializer> serializer_;
};

}  // namespace emrclient
