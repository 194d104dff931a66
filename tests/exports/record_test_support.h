// SPDX-License-Identifier: Apache-2.0
// What the record export tests share: the library, a server answering every call the same
// way, and readers for the requests it recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/closed_endpoint.h"
#include "support/gbk.h"
#include "support/host_buffer.h"
#include "support/host_library.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace emrclient::testing {

// "127.0.0.1:port" of a server, as a host passes it.
inline std::string ServerText(const ScriptedServer& server) {
    return server.address() + ":" + std::to_string(server.port());
}

// A whole successful reply carrying one return value.
inline std::string Reply(const std::string& returnValue) {
    return HttpResponse(SoapResponse("R", returnValue));
}

inline std::string RequestLine(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

inline std::string SoapAction(const std::string& request) {
    std::string::size_type at = request.find("SOAPAction: ");
    return at == std::string::npos ? "" : request.substr(at, request.find("\r\n", at) - at);
}

// The method element with its parameters, as the request carries it.
inline std::string MethodElement(const std::string& request, const std::string& method) {
    std::string::size_type begin = request.find("<" + method + " ");
    std::string end = "</" + method + ">";
    std::string::size_type last = request.find(end, begin);
    if (begin == std::string::npos || last == std::string::npos) {
        return "";
    }
    return request.substr(begin, last + end.size() - begin);
}

// "127.0.0.1:port" where nothing listens, so the connection is refused at once.
inline std::string NobodyListens() {
    return ClosedEndpoint();
}

class RecordExportTest : public ::testing::Test {
  protected:
    HostLibrary library;
};

}  // namespace emrclient::testing
