// SPDX-License-Identifier: Apache-2.0
// Memory for the bytes of a reply: a block that grows as the reply arrives and keeps its bytes
// when it moves. Where the platform can, a large block grows by remapping its pages, never by
// copying them, and is backed by large pages, so a reply of unknown length costs about what
// one of known length does.
#pragma once

#include <cstddef>

namespace emrclient::platform {

// The block at `block` (`capacity` bytes; null and 0 for none) with room for at least `wanted`
// bytes, its first `keep` bytes kept; gives the block (the same one when it has the room
// already) and sets `capacity` to the room it has.
// Throws std::bad_alloc when there is not enough memory, the old block then unchanged.
char* GrowReplyBlock(char* block, std::size_t& capacity, std::size_t keep, std::size_t wanted);

// Gives back a block GrowReplyBlock made, with the capacity it set.
void FreeReplyBlock(char* block, std::size_t capacity) noexcept;

}  // namespace emrclient::platform
