// SPDX-License-Identifier: Apache-2.0
// The pieces of a web service's endpoint URL, such as
// "http://server:8080/wsORDO/wsORDO.dll?Handler=X".
#pragma once

#include <cstdint>

#include "platform/settings.h"
#include "platform/wide_string.h"

namespace emrclient {

struct EndpointParts {
    WideString host;
    // From the "/" behind the server to the end, query included.
    WideString path;
    std::int32_t port = settings::kDefaultPort;
    // The URL's scheme is "https" (in any case): the server is reached over TLS.
    bool tls = false;
    // The host part names a port; without one the scheme's default is taken.
    bool portGiven = false;
};

// Splits an endpoint URL. The host part begins two characters behind the first "/" and ends at
// the next "/"; a ":" in it starts the port text. The scheme is not looked at. Throws
// CCommException messages::kNoEndpoint for an empty URL and messages::kBadEndpoint for one
// without a path behind the server.
//
//   ParseEndpointUrl(u"http://ward7:8080/ws?H=A")  ->  {u"ward7", u"/ws?H=A", 8080}
//   ParseEndpointUrl(u"https://ward7/ws?H=A")      ->  {u"ward7", u"/ws?H=A", 443, tls}
EndpointParts ParseEndpointUrl(const WideString& endpointUrl);

// Reads a port text as a stream reads an int: leading white space, an optional sign, the digits
// up to the first other character. "" gives settings::kDefaultPort, a text with no number gives
// 0, and a number beyond the int range gives the nearest limit.
std::int32_t ReadPort(const WideString& portText,
                      std::int32_t defaultPort = settings::kDefaultPort);

}  // namespace emrclient
