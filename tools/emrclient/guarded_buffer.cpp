// SPDX-License-Identifier: Apache-2.0
#include "guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "exit_status.h"

namespace emrclient::cli {

namespace {

bool AllMarker(const char* begin, const char* end) {
    return std::all_of(begin, end, [](char byte) {
        return static_cast<unsigned char>(byte) == GuardedBuffer::kMarker;
    });
}

CliError NoMemory(std::size_t capacity, int error) {
    return CliError(kExitInputOutput, "cannot reserve a buffer of " + std::to_string(capacity) +
                                          " bytes: " + std::strerror(error));
}

}  // namespace

GuardedBuffer::GuardedBuffer(std::size_t capacity, Fill fill) : capacity_(capacity), fill_(fill) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (capacity > SIZE_MAX - kMinGuardBytes - 2 * page) {
        throw NoMemory(capacity, ENOMEM);
    }
    accessibleBytes_ = (capacity + kMinGuardBytes + page - 1) / page * page;
    mappedBytes_ = accessibleBytes_ + page;
    void* mapped = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        throw NoMemory(capacity, errno);
    }
    base_ = static_cast<char*>(mapped);
    if (mprotect(base_ + accessibleBytes_, page, PROT_NONE) != 0) {
        int error = errno;
        munmap(base_, mappedBytes_);
        throw NoMemory(capacity, error);
    }
    char* fillFrom = fill == Fill::kWhole ? base_ : base_ + capacity_;
    std::memset(fillFrom, kMarker, static_cast<std::size_t>(base_ + accessibleBytes_ - fillFrom));
}

GuardedBuffer::~GuardedBuffer() {
    munmap(base_, mappedBytes_);
}

bool GuardedBuffer::GuardIntact() const {
    return AllMarker(base_ + capacity_, base_ + accessibleBytes_);
}

bool GuardedBuffer::Untouched() const {
    return fill_ == Fill::kWhole && AllMarker(base_, base_ + capacity_);
}

std::optional<std::string_view> GuardedBuffer::Text() const {
    const void* zero = std::memchr(base_, 0, capacity_);
    if (zero == nullptr) {
        return std::nullopt;
    }
    return std::string_view(base_,
                            static_cast<std::size_t>(static_cast<const char*>(zero) - base_));
}

}  // namespace emrclient::cli
