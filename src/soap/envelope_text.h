// SPDX-License-Identifier: Apache-2.0
// The request envelope written straight as UTF-8 text, without building a DOM tree.
#pragma once

#include <string>

#include "platform/wide_string.h"
#include "soap/param_map.h"

namespace emrclient {

// Appends to body the envelope of a request for method with params, the method element's
// default namespace being methodNamespace: byte for byte what the DOM serializer writes, with
// its defaults and the encoding "utf-8", for the tree of soap_request_writer.cpp. That holds
// only for texts whose every character the serializer writes one known way, so this writes
// only
//   - names of ASCII letters, digits, "_", "-" and ".", not starting with a digit, "-" or ".";
//   - values and the namespace of tab, LF, CR, U+0020 to U+007E, U+00A0 to U+FFFD without the
//     surrogates, and characters beyond U+FFFF as whole surrogate pairs.
// False for anything else, with body in no particular state: the caller then writes the
// request with the DOM, whose exceptions and partial output for such texts are the contract.
//
//   body.clear();
//   if (!AppendEnvelopeText(method, ns, params, body)) { body.clear(); /* DOM writer */ }
bool AppendEnvelopeText(const WideString& method, const WideString& methodNamespace,
                        const ParamMap& params, std::string& body);

}  // namespace emrclient
