// SPDX-License-Identifier: Apache-2.0
// The request envelope written with a DOM tree and its serializer: the way every request was
// written first, and the writer of what the text writer (soap/envelope_text.h) leaves to it.
#pragma once

#include <string>

#include "platform/wide_string.h"
#include "soap/param_map.h"

namespace emrclient {

// Appends the envelope's UTF-8 bytes to body, with the serializer's XML declaration and no
// extra white space. Elements are made by plain qualified name and the namespace declarations
// are ordinary attributes, so the prefixes stand exactly as the services expect them and the
// parameters fall under the method element's default namespace. A name that is no XML name
// lets the DOM's DOMException pass, as createElement raises it; a value XML 1.0 cannot carry
// ends the write, and the bytes written up to there are what it appended (BuildRequest refuses
// such values before). Xerces-C must be initialised.
void AppendEnvelopeByDom(const WideString& method, const WideString& methodNamespace,
                         const ParamMap& params, std::string& body);

}  // namespace emrclient
