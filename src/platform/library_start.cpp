#include "platform/library_start.h"

#include <ace/Init_ACE.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <array>
#include <cstddef>

#include "platform/settings.h"

namespace emrclient::platform {

namespace {

using Step = void (*)();

// The DOM heap sizes take effect only when this is Xerces-C's first initialisation in the
// process. Blocks handed out from the heap keep a growing text node from walking the
// document's list of separately allocated buffers each time it grows, which made building a
// large document quadratic.
void InitializeXerces() {
    xercesc::XMLPlatformUtils::Initialize(settings::kDomHeapInitialBlock,
                                          settings::kDomHeapMaxBlock, settings::kDomHeapMaxPiece,
                                          xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                          xercesc::XMLPlatformUtils::fgMemoryManager);
}
void TerminateXerces() {
    xercesc::XMLPlatformUtils::Terminate();
}
void InitializeAce() {
    ACE::init();
}
void FinalizeAce() {
    ACE::fini();
}

struct StartStep {
    Step start;
    Step stop;
};

// Three Xerces-C starts, not one: the library has always held three while loaded, and that
// count is what a host that uses Xerces-C itself sees. Xerces-C shuts down only when its count
// returns to zero, so such a host keeps a working Xerces-C while the library is loaded even if
// it terminates once more than it initialised. The pairs balance, so after the unload the
// host's own count is what it was before the load.
constexpr std::array<StartStep, 4> kSteps{{
    {&InitializeXerces, &TerminateXerces},
    {&InitializeXerces, &TerminateXerces},
    {&InitializeAce, &FinalizeAce},
    {&InitializeXerces, &TerminateXerces},
}};

// How many steps succeeded; their counterparts run at unload.
std::size_t startedSteps = 0;

// Constant-initialised, so a hook registered by another file's static initialiser finds them
// ready whatever order the initialisers run in.
std::array<StopHook, settings::kMaxStopHooks> stopHooks{};
std::size_t stopHookCount = 0;

}  // namespace

void StartLibrary() noexcept {
    try {
        for (const StartStep& step : kSteps) {
            step.start();
            ++startedSteps;
        }
    } catch (...) {
        // No exception may leave a load hook.
    }
}

void RegisterStopHook(StopHook hook) noexcept {
    if (stopHookCount < stopHooks.size()) {
        stopHooks[stopHookCount++] = hook;
    }
}

void StopLibrary() noexcept {
    for (std::size_t i = 0; i < stopHookCount; ++i) {
        stopHooks[i]();
    }
    while (startedSteps > 0) {
        --startedSteps;
        try {
            kSteps[startedSteps].stop();
        } catch (...) {
        }
    }
}

}  // namespace emrclient::platform
