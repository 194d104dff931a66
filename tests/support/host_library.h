// SPDX-License-Identifier: Apache-2.0
// A host program's view of the library under test: it loads the library, finds its exports by
// name and unloads it again. How it loads is the backend's: host_library_dlopen.cpp loads the
// built libemrclient.so into this process; tests/windows/wine_host_library.cpp loads
// emrclient.dll into a 32-bit Windows host process under Wine. Each test program links exactly
// one backend, so the same test sources and their tables of cases run against either.
#pragma once

#include <stdexcept>
#include <string>

#include "emrclient/emrclient.h"
#include "support/export_functions.h"

namespace emrclient::testing {

// Path of the library under test, as the backend's loader names it; set by the build.
const char* LibraryPath();

// A path of this machine as the host names it in a setting: as it stands for the Linux
// backend, through Wine's drive Z: for the DLL's.
std::string HostFilePath(const std::string& path);

class HostLibrary {
  public:
    // Loads the library; throws when that fails.
    explicit HostLibrary(const char* path = LibraryPath());
    // Unloads it.
    ~HostLibrary();
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    // Null when the library has no such export.
    void* Find(const char* name) const;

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
    // The backend's handle of the loaded library; a backend that needs none leaves it null.
    void* handle_ = nullptr;
};

}  // namespace emrclient::testing
