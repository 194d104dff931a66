// SPDX-License-Identifier: Apache-2.0
// One piece of a gathered write. ACE's gathered writes take the platform's iovec, whose members
// are laid out and typed differently on Linux (base, then length) and Windows (length, then
// base), so entries are made by member name.
#pragma once

#include <ace/os_include/sys/os_uio.h>

#include <cstddef>

namespace emrclient::platform {

inline iovec IoVector(const void* data, std::size_t length) {
    iovec entry{};
    entry.iov_base = static_cast<char*>(const_cast<void*>(data));
    entry.iov_len = length;
    return entry;
}

}  // namespace emrclient::platform
