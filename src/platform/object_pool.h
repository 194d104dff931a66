// SPDX-License-Identifier: Apache-2.0
// A capped process-wide pool of idle objects that are costly to make (parsers with their
// handlers, ICU converters, the first block of every reply), shared by every thread under a
// lock, and emptied by the library's stop sequence. Never thread-local: an object held by a
// thread-local slot outlives an unload on glibc and is never freed on Windows.
//
//   ObjectPool<Reader, 8> pool;                    // a namespace-scope object
//   std::unique_ptr<Reader> reader = pool.Take();  // null when none is idle
//   if (!reader) reader = std::make_unique<Reader>();
//   ...                                            // the caller resets it for its use
//   pool.Give(std::move(reader));                  // kept, or released when the pool is full
//   pool.Empty();                                  // the stop sequence, before Xerces-C goes
//
// Release says how an object is let go (delete, free, ucnv_close); a pool with KeyBytes > 0
// keeps each object under a key of fewer bytes (a converter's name), and Take finds an
// object of the key asked for. An object given under a key that does not fit is released.
//
// The pool is made by the static initialisers (constant-initialised only where the runtime's
// mutex has a constant constructor, as glibc's has and winpthread's has not), so it exists
// before any export runs; a static initialiser of another file must not use it. Its own
// destructor releases nothing: an unload's stop sequence has emptied it before (objects such
// as parsers must go while Xerces-C is still there), and at the end of the process the system
// takes everything back.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace emrclient::platform {

template <typename T, std::size_t Capacity, typename Release = std::default_delete<T>,
          std::size_t KeyBytes = 0>
class ObjectPool {
  public:
    using Owned = std::unique_ptr<T, Release>;

    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // An idle object kept under key, or null when there is none.
    Owned Take(std::string_view key = {}) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = count_; i > 0; --i) {
            if (slots_[i - 1].Holds(key)) {
                T* object = slots_[i - 1].object;
                slots_[i - 1] = slots_[--count_];
                return Owned(object);
            }
        }
        return Owned();
    }

    // Keeps the object under key for a later Take, or releases it (outside the lock) when the
    // pool is full or the key does not fit.
    void Give(Owned object, std::string_view key = {}) noexcept {
        if (object == nullptr || key.size() >= kStoredKeyBytes) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ < Capacity) {
            slots_[count_++].Keep(object.release(), key);
        }
    }

    // Releases every idle object.
    void Empty() noexcept {
        std::array<Slot, Capacity> idle{};
        std::size_t count = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            idle = slots_;
            count = count_;
            count_ = 0;
        }
        for (std::size_t i = 0; i < count; ++i) {
            Release()(idle[i].object);
        }
    }

    std::size_t idle() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

  private:
    // Room for a key and its terminator; one byte, the empty key, for a pool without keys.
    static constexpr std::size_t kStoredKeyBytes = KeyBytes == 0 ? 1 : KeyBytes;

    struct Slot {
        T* object = nullptr;
        char key[kStoredKeyBytes] = {};

        bool Holds(std::string_view wanted) const {
            return wanted.size() < kStoredKeyBytes && std::strlen(key) == wanted.size() &&
                   (wanted.empty() || std::memcmp(key, wanted.data(), wanted.size()) == 0);
        }
        void Keep(T* kept, std::string_view under) {
            object = kept;
            // The empty key may have no bytes at all (a null data pointer).
            if (!under.empty()) {
                std::memcpy(key, under.data(), under.size());
            }
            key[under.size()] = '\0';
        }
    };

    std::mutex mutex_;
    std::array<Slot, Capacity> slots_{};
    std::size_t count_ = 0;
};

}  // namespace emrclient::platform
