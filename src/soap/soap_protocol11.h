// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>

#include "platform/settings.h"
#include "soap/soap_protocol.h"

namespace emrclient {

// SOAP 1.1 over HTTP/1.1. Every object keeps its own request storage, so objects used on
// different threads at the same time share nothing.
class SoapProtocol11 final : public SoapProtocol {
  public:
    // Both operations need Xerces-C initialised: a request that the text writer cannot write
    // is written with the DOM, and replies are parsed with it.
    SoapProtocol11() { body_.reserve(settings::kInitialRequestBodyBytes); }

    void BuildRequest(const WideString& method, const ParamMap& params,
                      RequestBuffers& buffers) override;
    void ParseResponse(std::string_view reply, const WideString& method,
                       ResultList& results) override;

  private:
    // The header lines and the envelope of the last request; entries 1 to 4 and 6 point into
    // them until the next BuildRequest on this object.
    std::string hostLine_;
    const std::string contentTypeLine_ = "Content-Type: text/xml; charset=utf-8\r\n";
    std::string contentLengthLine_;
    std::string soapActionLine_;
    std::string body_;
};

}  // namespace emrclient
