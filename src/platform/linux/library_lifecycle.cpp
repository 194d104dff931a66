// Start and stop of the library: its dependencies are initialised when the library is loaded
// and terminated when it is unloaded, so a host needs no set-up call.
#include <ace/Init_ACE.h>
#include <unicode/ucnv.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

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

__attribute__((constructor)) void StartLibrary() {
    try {
        for (const StartStep& step : kSteps) {
            step.start();
            ++startedSteps;
        }
    } catch (...) {
        // No exception may leave a load hook; a dependency that cannot start leaves the later
        // steps undone and only the started ones are stopped.
    }
}

__attribute__((destructor)) void StopLibrary() {
    while (startedSteps > 0) {
        --startedSteps;
        try {
            kSteps[startedSteps].stop();
        } catch (...) {
        }
    }
    // The conversions leave their code-page tables in ICU's cache; when ICU is unloaded with
    // the library they would be lost, so the tables nobody holds any more are freed now.
    ucnv_flushCache();
}

}  // namespace
