// SPDX-License-Identifier: Apache-2.0
#include "record_service.h"

#include <utility>

#include "support/scripted_replies.h"

namespace emrclient::bench {

namespace {

// The body's method element names the call: "<GetDayRecord xmlns=...".
const std::string* ReplyFor(const MethodReplies& replies, const std::string& request) {
    for (const auto& [method, reply] : replies) {
        if (request.find("<" + method + " ") != std::string::npos ||
            request.find("<" + method + ">") != std::string::npos) {
            return &reply;
        }
    }
    return nullptr;
}

}  // namespace

std::string RecordReply(const std::string& method, const std::string& document) {
    return testing::HttpResponse(testing::SoapResponse(method, document));
}

RecordService::RecordService(MethodReplies replies) {
    auto shared = std::make_shared<const MethodReplies>(std::move(replies));
    testing::ScriptedServer::Options options;
    options.lifetime = kLifetime;
    server_ = std::make_unique<testing::ScriptedServer>(
        testing::AnswerWith([shared](const std::string& request) {
            const std::string* reply = ReplyFor(*shared, request);
            return reply != nullptr ? *reply : testing::HttpErrorPage();
        }),
        options);
}

std::string RecordService::ServerText() const {
    return server_->address() + ":" + std::to_string(server_->port());
}

}  // namespace emrclient::bench
