#include "platform/first_call_start.h"

#include <atomic>
#include <mutex>

#include "platform/library_start.h"

namespace emrclient::platform {

namespace {

// Fresh with every load: FreeLibrary unmaps the DLL with its data, and the next LoadLibrary
// maps it anew.
std::once_flag startOnce;
std::atomic<bool> started{false};

}  // namespace

void EnsureLibraryStarted() noexcept {
    // std::call_once runs on winpthread's pthread_once, which needs nothing that DllMain set
    // up, and it runs here in an export, outside the loader lock.
    std::call_once(startOnce, [] {
        StartLibrary();
        started.store(true, std::memory_order_release);
    });
}

void StopLibraryIfStarted() noexcept {
    if (started.exchange(false, std::memory_order_acq_rel)) {
        StopLibrary();
    }
}

}  // namespace emrclient::platform
