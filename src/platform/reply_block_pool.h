// SPDX-License-Identifier: Apache-2.0
// The first block of every reply, kept across calls: a small reply then takes no allocation,
// and the heap is not grown and trimmed again on every call.
#pragma once

namespace emrclient::platform {

// An idle block of settings::kFirstReplyBlockBytes, or a new one; throws std::bad_alloc when
// there is not enough memory. The bytes in it are whatever the last reply left there.
char* TakeFirstReplyBlock();

// Keeps a block TakeFirstReplyBlock gave (or any heap block of that size) for a later call, or
// frees it when the pool is full. The stop sequence frees the idle ones.
void GiveBackFirstReplyBlock(char* block) noexcept;

}  // namespace emrclient::platform
