// SPDX-License-Identifier: Apache-2.0
// The shared object's load and unload hooks: a host needs no set-up call.
#include <unicode/ucnv.h>

#include "platform/library_start.h"
#include "platform/linux/resident_icu.h"

namespace {

__attribute__((constructor)) void LoadLibraryHook() {
    emrclient::platform::KeepIcuResident();
    emrclient::platform::StartLibrary();
}

__attribute__((destructor)) void UnloadLibraryHook() {
    emrclient::platform::StopLibrary();
    // The conversions leave their code-page tables in ICU's cache. ICU stays in the process
    // (KeepIcuResident), but the tables nobody holds any more are given back now rather than
    // kept for a load that may never come.
    ucnv_flushCache();
}

}  // namespace
