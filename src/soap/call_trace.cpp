// SPDX-License-Identifier: Apache-2.0
#include "soap/call_trace.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace emrclient {

namespace {

// The traces of the exports that record, each with its thread. Not thread-local storage: a
// library with thread-local data cannot be unloaded cleanly everywhere it is loaded (the
// sanitizers' leak check, for one, trips over it after dlclose), and nothing of a call
// outlives it here either. With the log off the list stays empty and finding a trace costs
// one atomic load.
struct ActiveTraces {
    std::atomic<std::size_t> count{0};
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, CallTrace*>> traces;
};

ActiveTraces& Active() {
    static ActiveTraces active;
    return active;
}

}  // namespace

CallTrace* ActiveCallTrace() noexcept {
    ActiveTraces& active = Active();
    // A thread sees its own registration: it was made on this thread before.
    if (active.count.load(std::memory_order_relaxed) == 0) {
        return nullptr;
    }
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(active.mutex);
    for (auto entry = active.traces.rbegin(); entry != active.traces.rend(); ++entry) {
        if (entry->first == self) {
            return entry->second;
        }
    }
    return nullptr;
}

ActiveCallTraceScope::ActiveCallTraceScope(CallTrace& trace) noexcept : trace_(&trace) {
    ActiveTraces& active = Active();
    try {
        std::lock_guard<std::mutex> lock(active.mutex);
        active.traces.emplace_back(std::this_thread::get_id(), trace_);
        active.count.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
        // No memory to register: the call goes unrecorded, and runs as it would.
        trace_ = nullptr;
    }
}

ActiveCallTraceScope::~ActiveCallTraceScope() {
    if (trace_ == nullptr) {
        return;
    }
    ActiveTraces& active = Active();
    std::lock_guard<std::mutex> lock(active.mutex);
    const auto entry = std::find(active.traces.rbegin(), active.traces.rend(),
                                 std::make_pair(std::this_thread::get_id(), trace_));
    if (entry != active.traces.rend()) {
        active.traces.erase(std::next(entry).base());
        active.count.fetch_sub(1, std::memory_order_relaxed);
    }
}

}  // namespace emrclient
