// The shared object's load and unload hooks: a host needs no set-up call.
#include <unicode/ucnv.h>

#include "platform/library_start.h"

namespace {

__attribute__((constructor)) void LoadLibraryHook() {
    emrclient::platform::StartLibrary();
}

__attribute__((destructor)) void UnloadLibraryHook() {
    emrclient::platform::StopLibrary();
    // The conversions leave their code-page tables in ICU's cache; when ICU is unloaded with
    // the library they would be lost, so the tables nobody holds any more are freed now.
    ucnv_flushCache();
}

}  // namespace
