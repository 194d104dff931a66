// The settings that keep a parse to the bytes it is given, for the DOM parser and for the
// SAX2 reader alike: external subsets, external entities and schema locations are never
// loaded, and internal entity expansion is bounded in count (the security manager) as well as
// in bytes (the parser's memory budget, text/parse_memory_budget.h, which its maker gives it).
#pragma once

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

namespace emrclient {

// The security manager must outlive every parse made with the configuration. With
// resolverAlone (for tests only) external resources are kept out by the resolver alone, with
// Xerces-C's default resolution and the loading of external DTDs left on.
void MakeSafe(xercesc::DOMConfiguration& config, xercesc::SecurityManager& securityManager,
              bool resolverAlone = false);
void MakeSafe(xercesc::SAX2XMLReader& reader, xercesc::SecurityManager& securityManager);

}  // namespace emrclient
