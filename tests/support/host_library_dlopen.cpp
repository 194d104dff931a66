// SPDX-License-Identifier: Apache-2.0
// The host loader's Linux backend: the library in this process, loaded with dlopen as a host
// program loads it, with its own symbols kept to itself (RTLD_LOCAL).
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "support/host_library.h"

namespace emrclient::testing {

const char* LibraryPath() {
    return EMRCLIENT_LIBRARY_PATH;
}

std::string HostFilePath(const std::string& path) {
    return path;
}

HostLibrary::HostLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        throw std::runtime_error(std::string("dlopen: ") + dlerror());
    }
}

HostLibrary::~HostLibrary() {
    dlclose(handle_);
}

void* HostLibrary::Find(const char* name) const {
    return dlsym(handle_, name);
}

}  // namespace emrclient::testing
