// SPDX-License-Identifier: Apache-2.0
#include "platform/library_start.h"

#include <ace/Init_ACE.h>
#include <ace/Log_Category.h>
#include <ace/Log_Msg.h>
#include <ace/OS_NS_Thread.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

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
// ACE's own logging (its debug traces on ACE_DEBUG, its time stamps on ACE_LOG_TIMESTAMP) would
// write to the host's standard error whatever the library's settings say: the library reads
// only its own settings, so every priority is masked for the process before ACE starts. In the
// Windows DLL ACE is linked in and the DLL's alone, and the mask stays to the end, ACE's static
// destructors included. Where ACE is a shared library a host may use itself (Linux), the mask
// as it was comes back once ACE has stopped; what that library writes while it is loaded and
// unloaded, before and after the library's own code runs, is its own.
#if defined(_WIN32)
constexpr bool kAceIsShared = false;
#else
constexpr bool kAceIsShared = true;
#endif
// The masks as they were: ACE's messages pass through its library's category and then through
// the process's log.
u_long aceCategoryMaskBefore = 0;
u_long aceProcessMaskBefore = 0;

void InitializeAce() {
    aceCategoryMaskBefore = ACE_Log_Category::ace_lib().priority_mask(0);
    ACE_Log_Msg* log = ACE_Log_Msg::instance();
    aceProcessMaskBefore = log->priority_mask(ACE_Log_Msg::PROCESS);
    log->priority_mask(0, ACE_Log_Msg::PROCESS);
    ACE::init();
    if (!kAceIsShared) {
        // ACE linked into the DLL sees no thread end: what it keeps for the thread that ran the
        // start (its log record, about 4.5 KiB) would stay with a host's thread that outlives
        // the DLL. The start's thread gives it back now, as a thread of ACE's own does when it
        // ends; the masks are the process's and stay.
        ACE_OS::cleanup_tss(0);
    }
}
void FinalizeAce() {
    ACE::fini();
    if (kAceIsShared) {
        ACE_Log_Msg::instance()->priority_mask(aceProcessMaskBefore, ACE_Log_Msg::PROCESS);
        ACE_Log_Category::ace_lib().priority_mask(aceCategoryMaskBefore);
    }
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

// A hook past the table would leave a pool's objects alive after Xerces-C is gone: a
// programming error, which stops the load in every build instead of passing unnoticed.
void RegisterStopHook(StopHook hook) noexcept {
    if (stopHookCount == stopHooks.size()) {
        static const char kFull[] = "emrclient: the stop hook table is full (kMaxStopHooks)\n";
        std::fwrite(kFull, 1, sizeof kFull - 1, stderr);
        std::abort();
    }
    stopHooks[stopHookCount++] = hook;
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
