// SPDX-License-Identifier: Apache-2.0
#include "guarded_buffer.h"

#include <algorithm>
#include <cstring>

#include "guard_pages.h"

namespace emrclient::cli {

namespace {

// Fills the bytes behind the capacity with a marker and later compares them, so a write past the
// end shows. The constructor takes its pages from MapGuardPages and the destructor gives them
// back.
bool AllMarker(const char* begin, const char* end) {
    return std::all_of(begin, end, [](char byte) {
        return static_cast<unsigned char>(byte) == GuardedBuffer::kMarker;
    });
}

}  // namespace

GuardedBuffer::GuardedBuffer(std::size_t capacity, Fill fill) : capacity_(capacity), fill_(fill) {
    const GuardPages pages = MapGuardPages(capacity, kMinGuardBytes);
    base_ = pages.base;
    accessibleBytes_ = pages.accessibleBytes;
    mappedBytes_ = pages.mappedBytes;
    // The rounding up to whole pages belongs to the guard region too, so marking runs to the
    // inaccessible page.
    char* fillFrom = fill == Fill::kWhole ? base_ : base_ + capacity_;
    std::memset(fillFrom, kMarker, static_cast<std::size_t>(base_ + accessibleBytes_ - fillFrom));
}

GuardedBuffer::~GuardedBuffer() {
    UnmapGuardPages({base_, accessibleBytes_, mappedBytes_});
}

bool GuardedBuffer::GuardIntact() const {
    return AllMarker(base_ + capacity_, base_ + accessibleBytes_);
}

// False under kGuardOnly, where the usable part was never marked.
bool GuardedBuffer::Untouched() const {
    return fill_ == Fill::kWhole && AllMarker(base_, base_ + capacity_);
}

std::optional<std::string_view> GuardedBuffer::Text() const {
    // The search ends at the capacity, so a terminator written beyond it does not count.
    const void* zero = std::memchr(base_, 0, capacity_);
    if (zero == nullptr) {
        return std::nullopt;
    }
    return std::string_view(base_,
                            static_cast<std::size_t>(static_cast<const char*>(zero) - base_));
}

}  // namespace emrclient::cli
