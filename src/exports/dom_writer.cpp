#include "exports/dom_writer.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/util/XMLString.hpp>

#include <stdexcept>

namespace emrclient {

using namespace xercesc;

namespace {

struct XercesStringRelease {
    void operator()(XMLCh* text) const { XMLString::release(&text); }
};

}  // namespace

DomWriter::DomWriter() {
    auto* implementation =
        static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(u"LS"));
    serializer_.reset(implementation->createLSSerializer());
}

WideString DomWriter::Write(const DOMNode& node) {
    std::unique_ptr<XMLCh, XercesStringRelease> text(serializer_->writeToString(&node));
    if (!text) {
        throw std::runtime_error("the DOM writer gave no text");
    }
    return WideString(text.get());
}

}  // namespace emrclient
