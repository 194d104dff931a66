// SPDX-License-Identifier: Apache-2.0
#include "text/parse_memory_budget.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <limits>
#include <new>

#include "platform/settings.h"

namespace emrclient {

namespace {

// Every block starts with its size, so a release knows what it gives back; the header keeps
// the block's alignment.
constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);
static_assert(kHeaderBytes >= sizeof(std::size_t));

}  // namespace

std::size_t ParseMemoryBudget::BoundFor(std::uint32_t inputBytes) {
    // At most 39 bits; on a 32-bit host the bound stops at what its address space can count.
    const std::uint64_t proportional =
        std::uint64_t{inputBytes} * settings::kParseMemoryPerInputByte;
    const std::uint64_t bound = std::min(settings::kParseMemoryCeilingBytes,
                                         std::max(settings::kParseMemoryFloorBytes, proportional));
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(bound, std::numeric_limits<std::size_t>::max()));
}

void ParseMemoryBudget::Arm(std::size_t limitBytes) {
    armed_ = true;
    exceeded_ = false;
    limit_ = limitBytes;
}

void* ParseMemoryBudget::allocate(XMLSize_t size) {
    if (armed_ && (exceeded_ || held_ > limit_ || size > limit_ - held_)) {
        exceeded_ = true;
        throw xercesc::OutOfMemoryException();
    }
    if (size > std::numeric_limits<std::size_t>::max() - kHeaderBytes) {
        throw xercesc::OutOfMemoryException();
    }
    // As Xerces-C's own manager does: a failed allocation is its OutOfMemoryException.
    void* block = nullptr;
    try {
        block = ::operator new(kHeaderBytes + size);
    } catch (const std::bad_alloc&) {
        throw xercesc::OutOfMemoryException();
    }
    *static_cast<std::size_t*>(block) = size;
    held_ += size;
    return static_cast<char*>(block) + kHeaderBytes;
}

void ParseMemoryBudget::deallocate(void* p) {
    if (p == nullptr) {
        return;
    }
    void* block = static_cast<char*>(p) - kHeaderBytes;
    held_ -= *static_cast<std::size_t*>(block);
    ::operator delete(block);
}

xercesc::MemoryManager* ParseMemoryBudget::getExceptionMemoryManager() {
    return xercesc::XMLPlatformUtils::fgMemoryManager;
}

}  // namespace emrclient
