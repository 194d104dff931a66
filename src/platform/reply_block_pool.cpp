#include "platform/reply_block_pool.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/library_start.h"
#include "platform/settings.h"

namespace emrclient::platform {

namespace {

// Made before any call can reach it, as the other pools of objects kept across calls are; the
// stop sequence empties it before the library's statics go.
class BlockPool {
  public:
    char* Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_ == 0 ? nullptr : blocks_[--count_];
    }

    bool Give(char* block) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == blocks_.size()) {
            return false;
        }
        blocks_[count_++] = block;
        return true;
    }

    void Empty() noexcept {
        std::array<char*, settings::kFirstReplyBlockPoolSlots> idle{};
        unsigned count = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            idle = blocks_;
            count = count_;
            count_ = 0;
        }
        for (unsigned i = 0; i < count; ++i) {
            std::free(idle[i]);
        }
    }

    unsigned idle() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::array<char*, settings::kFirstReplyBlockPoolSlots> blocks_{};
    unsigned count_ = 0;
};

BlockPool idleBlocks;

void FreeIdleBlocks() noexcept {
    idleBlocks.Empty();
}

[[maybe_unused]] const bool freedAtStop = (RegisterStopHook(&FreeIdleBlocks), true);

}  // namespace

char* TakeFirstReplyBlock() {
    if (char* block = idleBlocks.Take()) {
        return block;
    }
    void* block = std::malloc(settings::kFirstReplyBlockBytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<char*>(block);
}

void GiveBackFirstReplyBlock(char* block) noexcept {
    if (!idleBlocks.Give(block)) {
        std::free(block);
    }
}

unsigned IdleFirstReplyBlocks() {
    return idleBlocks.idle();
}

}  // namespace emrclient::platform
