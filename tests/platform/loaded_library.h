// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>

// A shared object opened with dlopen and closed when this goes out of scope.
class LoadedLibrary {
  public:
    explicit LoadedLibrary(const std::string& path)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), &dlclose) {}

    bool IsOpen() const { return handle_ != nullptr; }

    template <class Function>
    Function* Find(const char* name) const {
        return reinterpret_cast<Function*>(dlsym(handle_.get(), name));
    }

  private:
    std::unique_ptr<void, int (*)(void*)> handle_;
};
