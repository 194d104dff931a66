// SPDX-License-Identifier: Apache-2.0
// Ownership of Xerces-C's objects, and the DOM implementation every parser, writer and
// document of the library comes from.
//
//   XmlOwned<xercesc::DOMLSSerializer> serializer(XmlImplementation().createLSSerializer());
//   // released when serializer goes, also when an exception passes
#pragma once

#include <memory>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>

namespace emrclient {

// Xerces-C's parsers, serializers, outputs and documents are released, never deleted: each
// returns its memory to the manager that made it.
template <typename T>
struct XmlRelease {
    void operator()(T* object) const { object->release(); }
};
template <typename T>
using XmlOwned = std::unique_ptr<T, XmlRelease<T>>;

// The implementation with the Load and Save features ("LS"): DOM documents, DOMLSParser and
// DOMLSSerializer. Xerces-C must be initialised.
inline xercesc::DOMImplementation& XmlImplementation() {
    static constexpr XMLCh kLoadAndSave[] = u"LS";
    return *xercesc::DOMImplementationRegistry::getDOMImplementation(kLoadAndSave);
}

}  // namespace emrclient
