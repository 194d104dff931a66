// SPDX-License-Identifier: Apache-2.0
// A reply block that is a mapping of its own: an address range reserved without memory, in
// which the block grows by making more of it writable, so no byte is copied and no page moves.
// Linux has it; on Windows the C runtime's heap already gives a large block pages of its own
// and grows it in place where it can, so replies stay on the heap there.
#pragma once

#include <cstddef>

namespace emrclient::platform {

#ifdef _WIN32
inline constexpr bool kMapsReplies = false;
#else
inline constexpr bool kMapsReplies = true;
#endif

// A new mapped block with room for at least `capacity` bytes; sets `capacity` to the room it
// has. Throws std::bad_alloc when there is not enough memory or address space.
char* MapReplyBlock(std::size_t& capacity);
// The mapped block at `block` (`capacity` bytes of room) with room for at least `wanted`,
// its bytes kept: the same block, or the block moved. Sets `capacity`. Throws std::bad_alloc,
// the block then unchanged.
char* GrowReplyMapping(char* block, std::size_t& capacity, std::size_t wanted);
// Gives back a block MapReplyBlock made, with the room it had last.
void UnmapReplyBlock(char* block, std::size_t capacity) noexcept;

}  // namespace emrclient::platform
