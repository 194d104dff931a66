// SPDX-License-Identifier: Apache-2.0
#include "soap/soap_protocol.h"

#include <optional>

#include "platform/settings.h"
#include "text/conversions.h"

namespace emrclient {

namespace {

// A host, path or namespace whose narrowed form does not fit the conversion's budget has no
// 8-bit form; the header lines are then written with an empty text in its place, so the
// request still goes out and the server answers (or refuses) it.
std::string NarrowOrEmpty(const WideString& text, const platform::CodePage& cp) {
    return WideToThreadAnsi(text.c_str(), cp).value_or(std::string());
}

}  // namespace

SoapProtocol::SoapProtocol()
    : serviceNamespace_(NarrowOrEmpty(settings::kServiceNamespace, GetThreadAnsiCodePage())) {}

void SoapProtocol::SetServer(const WideString& host, const WideString& path,
                             std::int32_t serverPort) {
    // One code page for both narrowings, so host and request line cannot disagree even if
    // the thread's locale changes meanwhile.
    const platform::CodePage cp = GetThreadAnsiCodePage();
    host_ = NarrowOrEmpty(host, cp);
    requestLine_ = "POST " + NarrowOrEmpty(path, cp) + " HTTP/1.1\r\n";
    port_ = serverPort;
    path_ = path;
}

void SoapProtocol::SetNamespace(const WideString& serviceNamespace) {
    serviceNamespace_ = NarrowOrEmpty(serviceNamespace, GetThreadAnsiCodePage());
}

}  // namespace emrclient
