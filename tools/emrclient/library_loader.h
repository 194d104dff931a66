// SPDX-License-Identifier: Apache-2.0
// Loads libemrclient.so with dlopen, as a host program does, and finds its exports by name.
#pragma once

#include <optional>
#include <string>

namespace emrclient::cli {

// The library to load: `option` (--library), else EMRCLIENT_LIBRARY, else the first that
// exists of the library installed beside the executable and, in the build tree, the built one.
std::string ResolveLibraryPath(const std::optional<std::string>& option);

class LoadedLibrary {
  public:
    // Throws a CliError (library not loadable) with dlerror's text.
    explicit LoadedLibrary(const std::string& path);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Throws a CliError (missing export) when the library has no export of that name.
    template <typename Function>
    Function Find(const char* name) const {
        return reinterpret_cast<Function>(FindSymbol(name));
    }

    const std::string& path() const { return path_; }
    // The file the dynamic loader loaded, with every symbolic link resolved: the versioned
    // file behind libemrclient.so and libemrclient.so.N.
    std::string LoadedFile() const;

  private:
    void* FindSymbol(const char* name) const;

    std::string path_;
    void* handle_;
};

}  // namespace emrclient::cli
