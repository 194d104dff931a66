// A capped process-wide pool of idle objects that are costly to make (parsers and their
// handlers), shared by every thread under a lock. Never thread-local: an object held by a
// thread-local slot outlives an unload on glibc and is never freed on Windows.
//
//   ObjectPool<Reader, 8> pool;  // a namespace-scope object, made before any export can run
//   std::unique_ptr<Reader> reader = pool.Take();
//   if (!reader) reader = std::make_unique<Reader>();
//   ...                                           // the caller resets it for its use
//   pool.Give(std::move(reader));                 // kept, or released when the pool is full
//   pool.Empty();                                 // the stop sequence, before Xerces-C goes
//
// The pool is made by the static initialisers (constant-initialised only where the runtime's
// mutex has a constant constructor, as glibc's has and winpthread's has not), so it exists
// before any export runs; a static initialiser of another file must not use it. Its own
// destructor runs after the stop sequence has emptied it, and finds nothing to release.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace emrclient {

template <typename T, std::size_t Capacity>
class ObjectPool {
  public:
    constexpr ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // An idle object, or null when there is none.
    std::unique_ptr<T> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == 0) {
            return nullptr;
        }
        return std::unique_ptr<T>(std::exchange(slots_[--count_], nullptr));
    }

    // Keeps the object for a later Take, or releases it (outside the lock) when the pool is
    // full.
    void Give(std::unique_ptr<T> object) {
        if (object == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ < Capacity) {
            slots_[count_++] = object.release();
        }
    }

    // Releases every idle object.
    void Empty() noexcept {
        std::array<T*, Capacity> idle{};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            idle = slots_;
            slots_.fill(nullptr);
            count_ = 0;
        }
        for (T* object : idle) {
            delete object;
        }
    }

    std::size_t idle() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::array<T*, Capacity> slots_{};
    std::size_t count_ = 0;
};

}  // namespace emrclient
