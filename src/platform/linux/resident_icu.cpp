// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/resident_icu.h"

#include <dlfcn.h>
#include <unicode/ucnv.h>

namespace emrclient::platform {

void KeepIcuResident() noexcept {
    // The file that holds one of ICU's functions is ICU's common library, whatever its
    // version; asking the loader by address needs no library name baked into the build.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ucnv_open), &info) == 0 ||
        info.dli_fname == nullptr) {
        return;
    }
    // RTLD_NOLOAD only finds the copy already loaded; RTLD_NODELETE marks it to stay when its
    // last user goes. The handle is kept on purpose: the object never leaves anyway, and its
    // data library stays with it as its dependency.
    dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace emrclient::platform
