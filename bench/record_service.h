// SPDX-License-Identifier: Apache-2.0
// A loopback record service for the benchmarks: a ScriptedServer that answers each request
// with the prepared reply of the method it calls.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "support/scripted_server.h"

namespace emrclient::bench {

// The keys every benchmark call sends; the service answers whatever they are.
inline constexpr const char* kPatientId = "P000123";
inline constexpr const char* kResidenceNo = "ZY2024001";

// Method name -> the whole HTTP reply (status line, headers, SOAP envelope).
using MethodReplies = std::map<std::string, std::string>;

// The HTTP reply of a successful call whose return value is document, escaped as the text of
// the result element; the reply is therefore longer than the document.
std::string RecordReply(const std::string& method, const std::string& document);

class RecordService {
  public:
    // Long enough for the whole benchmark program, bounded so a stuck run still ends.
    static constexpr std::chrono::seconds kLifetime{240};

    explicit RecordService(MethodReplies replies);

    // "127.0.0.1:port", the server argument of the exports.
    std::string ServerText() const;
    const testing::ScriptedServer& server() const { return *server_; }

  private:
    std::unique_ptr<testing::ScriptedServer> server_;
};

}  // namespace emrclient::bench
