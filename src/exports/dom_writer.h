// The DOM writer of the record fetches: one serializer, text out as UTF-16.
#pragma once

#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/XMLFormatter.hpp>

#include <cstddef>
#include <memory>
#include <string>

#include "text/wide_string.h"

namespace emrclient {

class DomWriter {
  public:
    DomWriter();

    // The node serialized with everything inside it; a document comes with its XML
    // declaration. Throws when the writer gives no text, so a record is never built from a
    // part that went missing. expectedUnits sizes the result up front.
    WideString Write(const xercesc::DOMNode& node, std::size_t expectedUnits = 0);
    // The same text in the system ANSI code page, encoded while it is written: the bytes of
    // WideToAnsi(Write(node)) without the whole UTF-16 text ever being held.
    std::string WriteAnsi(const xercesc::DOMNode& node, std::size_t expectedBytes = 0);

  private:
    void Serialize(const xercesc::DOMNode& node, xercesc::XMLFormatTarget& target);

    struct SerializerRelease {
        void operator()(xercesc::DOMLSSerializer* serializer) const { serializer->release(); }
    };
    xercesc::DOMImplementationLS* implementation_;
    std::unique_ptr<xercesc::DOMLSSerializer, SerializerRelease> serializer_;
};

}  // namespace emrclient
