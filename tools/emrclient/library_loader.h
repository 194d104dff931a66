// SPDX-License-Identifier: Apache-2.0
// Loads the library as a host program does (libemrclient.so with dlopen, emrclient.dll with
// LoadLibrary) and finds its exports by name. The system's part lives in
// library_loader_posix.cpp and library_loader_windows.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace emrclient::cli {

// The library to load: `option` (--library), else EMRCLIENT_LIBRARY, else the first that
// exists of the library installed beside the executable and, in the build tree, the built one.
std::string ResolveLibraryPath(const std::optional<std::string>& option);

// The library's name in messages.
#ifdef _WIN32
inline constexpr const char* kLibraryName = "emrclient.dll";
#else
inline constexpr const char* kLibraryName = "libemrclient";
#endif

// Where the library is looked for when neither --library nor the variable names it, in order.
std::vector<std::string> DefaultLibraryCandidates();
bool LibraryFileExists(const std::string& path);

class LoadedLibrary {
  public:
    // Throws a CliError (library not loadable) with the system's reason.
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
    // The file version of the library's version resource ("0.1.0.0"), where the system
    // gives a library one (Windows); nothing elsewhere.
    std::optional<std::string> FileVersion() const;

  private:
    void* FindSymbol(const char* name) const;

    std::string path_;
    void* handle_;
};

}  // namespace emrclient::cli
