// SPDX-License-Identifier: Apache-2.0
// A SoapProtocol that writes a small fixed request over all eight buffers and hands the reply
// back untouched, so exchange tests see exactly what went over the wire and what came back.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "soap/soap_protocol.h"

namespace emrclient::testing {

class RecordingProtocol final : public SoapProtocol {
  public:
    // The host at each BuildRequest: one entry per connection attempt.
    std::vector<std::string> requestHosts;
    // What ParseResponse was given.
    std::string reply;
    bool parsed = false;
    // Body bytes; tests make it large to keep a send busy.
    std::string body = "<request/>";

    void BuildRequest(const WideString& /*method*/, const ParamMap& /*params*/,
                      RequestBuffers& buffers) override {
        requestHosts.push_back(host_);
        pieces_ = {requestLine_,
                   "Host: " + host_ + ":" + std::to_string(GetPort()) + "\r\n",
                   "Content-Type: text/xml\r\n",
                   "Content-Length: " + std::to_string(body.size()) + "\r\n",
                   "X-Piece: 4\r\n",
                   "\r\n",
                   body,
                   "\r\n"};
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            buffers[i].iov_base = pieces_[i].data();
            buffers[i].iov_len = pieces_[i].size();
        }
    }

    void ParseResponse(std::string_view received, const WideString& /*method*/,
                       ResultList& results) override {
        reply = std::string(received);
        parsed = true;
        results.assign({u"first", u"second"});
    }

    // The request bytes of the last BuildRequest, as they must arrive.
    std::string LastRequest() const {
        std::string whole;
        for (const std::string& piece : pieces_) {
            whole += piece;
        }
        return whole;
    }

  private:
    std::array<std::string, kRequestBufferCount> pieces_;
};

}  // namespace emrclient::testing
