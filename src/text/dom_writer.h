// SPDX-License-Identifier: Apache-2.0
// Serializes DOM nodes: one serializer, kept for every text written with it.
#pragma once

#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/XMLFormatter.hpp>

#include <cstddef>
#include <string>

#include "platform/wide_string.h"
#include "text/utf16_sink.h"
#include "text/xml_owned.h"

namespace emrclient {

// The serializer's defaults hold: a document comes with its XML declaration, nothing is
// indented, no byte-order mark is written.
//
//   DomWriter writer;
//   WideString text = writer.Write(*document);          // UTF-16
//   AnsiSink sink(ansi);
//   writer.Write(*document, sink);                      // the system ANSI code page
//   sink.Finish();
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
    // The same text handed to out as it is written (not finished), in runs: into an AnsiSink,
    // the bytes of WideToAnsi(Write(node)) without the whole UTF-16 text ever being held.
    // Throws as Write does; what went to out before stays there.
    void Write(const xercesc::DOMNode& node, Utf16Sink& out);

  private:
    void WriteUtf16(const xercesc::DOMNode& node, xercesc::XMLFormatTarget& target);

    XmlOwned<xercesc::DOMLSSerializer> serializer_;
};

}  // namespace emrclient
