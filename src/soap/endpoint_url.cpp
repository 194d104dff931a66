// SPDX-License-Identifier: Apache-2.0
#include "soap/endpoint_url.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/tls_setting.h"
#include "soap/comm_exception.h"
#include "soap/messages.h"
#include "text/stream_decimal.h"

namespace emrclient {

// A number beyond the 32-bit range is taken as the nearest 32-bit number, as a stream read
// into an int leaves it; no such port can be reached either way.
std::int32_t ReadPort(const WideString& portText, std::int32_t defaultPort) {
    if (portText.empty()) {
        return defaultPort;
    }
    std::optional<std::int64_t> number = ReadStreamDecimal(portText);
    if (!number) {
        return 0;
    }
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(*number, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

EndpointParts ParseEndpointUrl(const WideString& endpointUrl) {
    if (endpointUrl.empty()) {
        throw CCommException(messages::kNoEndpoint);
    }
    // The host begins behind the "//" that follows the scheme's ":".
    std::size_t firstSlash = endpointUrl.find(u'/');
    std::size_t pathStart = WideString::npos;
    if (firstSlash != WideString::npos) {
        pathStart = endpointUrl.find(u'/', firstSlash + 2);
    }
    if (pathStart == WideString::npos) {
        throw CCommException(messages::kBadEndpoint);
    }
    std::size_t hostStart = firstSlash + 2;
    WideString hostAndPort = endpointUrl.substr(hostStart, pathStart - hostStart);
    EndpointParts parts;
    parts.tls = settings::StartsWithScheme(endpointUrl, settings::kHttpsScheme);
    std::size_t colon = hostAndPort.find(u':');
    parts.host = hostAndPort.substr(0, colon);
    parts.portGiven = colon != WideString::npos;
    parts.port = ReadPort(colon == WideString::npos ? WideString() : hostAndPort.substr(colon + 1),
                          parts.tls ? settings::kHttpsPort : settings::kDefaultPort);
    parts.path = endpointUrl.substr(pathStart);
    return parts;
}

}  // namespace emrclient
