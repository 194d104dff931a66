// SPDX-License-Identifier: Apache-2.0
// Replies stay on the heap on Windows (platform/reply_mapping.h): nothing asks for a mapping.
#include "platform/reply_mapping.h"

#include <new>

namespace emrclient::platform {

char* MapReplyBlock(std::size_t&) {
    throw std::bad_alloc();
}

char* GrowReplyMapping(char*, std::size_t&, std::size_t) {
    throw std::bad_alloc();
}

void UnmapReplyBlock(char*, std::size_t) noexcept {}

}  // namespace emrclient::platform
