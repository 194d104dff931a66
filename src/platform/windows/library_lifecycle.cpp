// Start and stop of the library: its dependencies are initialised when the DLL is loaded into a
// process and terminated when it is unloaded, so a host needs no set-up call.
#include <ace/Init_ACE.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <windows.h>

#include <array>
#include <cstddef>

namespace {

using Step = void (*)();

void InitializeXerces() {
    xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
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

// Xerces-C counts its initialisations, so three balanced pairs leave a host that uses Xerces-C
// itself with a working Xerces-C after the library is unloaded.
constexpr std::array<StartStep, 4> kSteps{{
    {&InitializeXerces, &TerminateXerces},
    {&InitializeXerces, &TerminateXerces},
    {&InitializeAce, &FinalizeAce},
    {&InitializeXerces, &TerminateXerces},
}};

// Counterparts of the steps that succeeded, run in reverse order at unload.
std::size_t startedSteps = 0;

void StartLibrary() {
    try {
        for (const StartStep& step : kSteps) {
            step.start();
            ++startedSteps;
        }
    } catch (...) {
        // No exception may leave the entry point; a dependency that cannot start leaves the
        // later steps undone and only the started ones are stopped.
    }
}

void StopLibrary() {
    while (startedSteps > 0) {
        --startedSteps;
        try {
            kSteps[startedSteps].stop();
        } catch (...) {
        }
    }
}

}  // namespace

// The entry point reports success for every notification: the library keeps nothing per thread.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        StartLibrary();
    } else if (reason == DLL_PROCESS_DETACH) {
        StopLibrary();
    }
    return TRUE;
}
