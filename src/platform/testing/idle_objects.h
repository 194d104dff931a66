// SPDX-License-Identifier: Apache-2.0
// For tests only: how many objects the process-wide pools hold idle now (platform/object_pool.h).
// Defined beside each pool.
#pragma once

#include <cstddef>

namespace emrclient::platform {

// The idle first reply blocks (platform/reply_block_pool.h).
unsigned IdleFirstReplyBlocks();

#if !defined(_WIN32)
// The idle ICU converters (platform/linux/converter_cache.h).
std::size_t IdleConverters();
#endif

}  // namespace emrclient::platform
