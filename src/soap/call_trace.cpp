#include "soap/call_trace.h"

namespace emrclient {

namespace {

// A pointer to a trace on the stack of the export running on this thread; it outlives no
// call. Nothing kept across calls lives here.
thread_local CallTrace* activeTrace = nullptr;

}  // namespace

CallTrace* ActiveCallTrace() noexcept {
    return activeTrace;
}

ActiveCallTraceScope::ActiveCallTraceScope(CallTrace& trace) noexcept : previous_(activeTrace) {
    activeTrace = &trace;
}

ActiveCallTraceScope::~ActiveCallTraceScope() {
    activeTrace = previous_;
}

}  // namespace emrclient
