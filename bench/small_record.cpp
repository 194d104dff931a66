// SPDX-License-Identifier: Apache-2.0
#include "small_record.h"

#include "record_documents.h"
#include "record_service.h"

namespace emrclient::bench {

const std::string& SmallReply() {
    // Built on the first call only; later calls return the same string.
    static const std::string reply =
        RecordReply("GetXml", BaseRecordDocument(kSmallRecordBytes).text);
    return reply;
}

std::string SmallReplyWithClose() {
    std::string reply = SmallReply();
    // The first CR LF ends the status line, so this becomes the first header and the body is
    // untouched.
    reply.insert(reply.find("\r\n") + 2, "Connection: close\r\n");
    return reply;
}

}  // namespace emrclient::bench
