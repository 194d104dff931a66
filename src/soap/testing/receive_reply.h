// SPDX-License-Identifier: Apache-2.0
// For tests only: a reply received under the library's own bound.
#pragma once

#include "platform/settings.h"
#include "soap/receive_loop.h"

namespace emrclient::testing {

// The library's own overloads beside it, so a test names them all the same way.
using emrclient::ReceiveReply;

inline ReplyBytes ReceiveReply(ByteSource& source) {
    return emrclient::ReceiveReply(source, settings::kMaxReplyBytes);
}

}  // namespace emrclient::testing
