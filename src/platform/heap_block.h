// A reply block on the C runtime's heap (platform/reply_memory.h).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace emrclient::platform {

// The heap block at block (capacity bytes) grown to wanted bytes, its first keep bytes kept.
// realloc copies the whole block when it cannot grow it where it is, so a block that is mostly
// room (the first read's, once the reply's length is known) has only its kept bytes copied.
inline char* GrowHeapBlock(char* block, std::size_t capacity, std::size_t keep,
                           std::size_t wanted) {
    if (block != nullptr && keep < capacity / 2) {
        void* fresh = std::malloc(wanted);
        if (fresh == nullptr) {
            throw std::bad_alloc();
        }
        std::memcpy(fresh, block, keep);
        std::free(block);
        return static_cast<char*>(fresh);
    }
    void* grown = std::realloc(block, wanted);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<char*>(grown);
}

}  // namespace emrclient::platform
