// SPDX-License-Identifier: Apache-2.0
// The settings every parse of outside text runs with, for the DOM parser and for the one-pass
// (SAX2) readers alike: a parse reads only the bytes it is given (no external DTD, entity or
// schema is loaded; the flags and the resolver each keep them out on their own), internal
// entity expansion is bounded in count by the security manager (and in bytes by the parser's
// ParseMemoryBudget), and elements nest at most settings::kMaxElementDepth deep.
#pragma once

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "platform/settings.h"

namespace emrclient {

// The entity expansion limit of settings::kEntityExpansionLimit. The parser does not own the
// manager: it must outlive the parser.
void LimitEntityExpansion(xercesc::SecurityManager& securityManager);

// A DOMLSParser's configuration. With resolverAlone (tests only) external resources are kept
// out by the resolver alone: Xerces-C's default resolution and the loading of external DTDs
// are left on.
void MakeSafe(xercesc::DOMConfiguration& config, xercesc::SecurityManager& securityManager,
              bool resolverAlone = false);

// A SAX2 reader's features and properties, the same rules as the DOM parser's: namespaces on,
// no validation, no schema.
void MakeSafe(xercesc::SAX2XMLReader& reader, xercesc::SecurityManager& securityManager);

// The open elements of a one-pass parse. Enter throws TooDeep when an element would nest
// deeper than settings::kMaxElementDepth: the reader's handler throws it out of the parse,
// which ends there, and whoever called the parse catches it.
class ElementDepth {
  public:
    struct TooDeep {};

    void Reset() { depth_ = 0; }
    // The depth of the element just opened (the document element is 1).
    unsigned Enter() {
        if (depth_ >= settings::kMaxElementDepth) {
            throw TooDeep{};
        }
        return ++depth_;
    }
    void Leave() { --depth_; }
    unsigned depth() const { return depth_; }

  private:
    unsigned depth_ = 0;
};

}  // namespace emrclient
