// Loads the built libemrclient.so the way a host program does and finds its exports by name.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "emrclient/emrclient.h"
#include "support/export_functions.h"

namespace emrclient::testing {

// Path of the library under test, set by the build.
const char* LibraryPath();

class HostLibrary {
  public:
    explicit HostLibrary(const char* path = LibraryPath())
        : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) {
            throw std::runtime_error(std::string("dlopen: ") + dlerror());
        }
    }
    ~HostLibrary() { dlclose(handle_); }
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    // Null when the library has no such export.
    void* Find(const char* name) const { return dlsym(handle_, name); }

    template <typename Function>
    Function Get(const char* name) const {
        void* symbol = Find(name);
        if (symbol == nullptr) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
        return reinterpret_cast<Function>(symbol);
    }

    XidFunction GetXidData() const { return Get<XidFunction>("GetXidData"); }
    XidFunction GetXidData2() const { return Get<XidFunction>("GetXidData2"); }
    InitParserFunction InitParser() const { return Get<InitParserFunction>("InitParser"); }
    InitParser2Function InitParser2() const { return Get<InitParser2Function>("InitParser2"); }
    InitParser3Function InitParser3() const {
        return Get<InitParser3Function>(EMRCLIENT_INITPARSER3_SYMBOL);
    }

  private:
    void* handle_;
};

}  // namespace emrclient::testing
