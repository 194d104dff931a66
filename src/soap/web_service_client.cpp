#include "soap/web_service_client.h"

#include <limits>
#include <utility>

#include "exports/comm_exception.h"
#include "soap/exchange.h"
#include "soap/soap_protocol11.h"

namespace emrclient {

namespace {

constexpr std::int32_t kDefaultPort = 80;

bool IsStreamSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' ||
           unit == u'\r';
}

bool IsDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

}  // namespace

std::int32_t ReadPort(const WideString& portText) {
    if (portText.empty()) {
        return kDefaultPort;
    }
    std::size_t position = 0;
    while (position < portText.size() && IsStreamSpace(portText[position])) {
        ++position;
    }
    bool negative = false;
    if (position < portText.size() && (portText[position] == u'+' || portText[position] == u'-')) {
        negative = portText[position] == u'-';
        ++position;
    }
    if (position == portText.size() || !IsDigit(portText[position])) {
        return 0;
    }
    // Accumulated as a magnitude one beyond the largest int, so both limits can be reached.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; position < portText.size() && IsDigit(portText[position]); ++position) {
        magnitude = magnitude * 10 + (portText[position] - u'0');
        if (magnitude > kLimit) {
            magnitude = kLimit;
        }
    }
    if (negative) {
        return static_cast<std::int32_t>(-magnitude);
    }
    return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max()
                               : static_cast<std::int32_t>(magnitude);
}

EndpointParts ParseEndpointUrl(const WideString& endpointUrl) {
    if (endpointUrl.empty()) {
        throw CCommException(u"未指定webservice地址");
    }
    // The host begins behind the "//" that follows the scheme's ":".
    std::size_t firstSlash = endpointUrl.find(u'/');
    std::size_t pathStart = WideString::npos;
    if (firstSlash != WideString::npos) {
        pathStart = endpointUrl.find(u'/', firstSlash + 2);
    }
    if (pathStart == WideString::npos) {
        throw CCommException(u"webservice 地址配置不正确");
    }
    std::size_t hostStart = firstSlash + 2;
    WideString hostAndPort = endpointUrl.substr(hostStart, pathStart - hostStart);
    EndpointParts parts;
    std::size_t colon = hostAndPort.find(u':');
    parts.host = hostAndPort.substr(0, colon);
    parts.port = ReadPort(colon == WideString::npos ? WideString() : hostAndPort.substr(colon + 1));
    parts.path = endpointUrl.substr(pathStart);
    return parts;
}

WebServiceClient::WebServiceClient(WideString endpointUrl, WideString serviceNamespace)
    : protocol_(std::make_unique<SoapProtocol11>()), endpointUrl_(std::move(endpointUrl)) {
    EndpointParts parts = ParseEndpointUrl(endpointUrl_);
    protocol_->SetServer(parts.host, parts.path, parts.port);
    protocol_->SetNamespace(serviceNamespace);
}

WebServiceClient::~WebServiceClient() = default;

WideString WebServiceClient::Call(const WideString& method, const ParamMap& params) {
    ResultList results;
    Exchange(*protocol_, method, params, results);
    if (results.empty()) {
        return WideString();
    }
    return std::move(results.front());
}

}  // namespace emrclient
