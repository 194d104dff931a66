// SPDX-License-Identifier: Apache-2.0
#include "library_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "exit_status.h"

namespace emrclient::cli {

namespace {

constexpr const char* kInstalledName = "libemrclient.so.0";
constexpr const char* kBesideName = "libemrclient.so";

std::string ExecutableDirectory() {
    std::vector<char> path(4096);
    // readlink writes no closing zero, so the string below is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return ".";
    }
    std::string executable(path.data(), static_cast<std::size_t>(length));
    std::string::size_type slash = executable.rfind('/');
    // "/usr/bin/emrclient" gives "/usr/bin".
    return slash == std::string::npos ? "." : executable.substr(0, slash);
}

}  // namespace

std::vector<std::string> DefaultLibraryCandidates() {
    const std::string dir = ExecutableDirectory();
    std::vector<std::string> candidates;
#ifdef EMRCLIENT_INSTALL_LIBDIR
    // The install's own library directory, when it is not plain "lib" (lib64, a multiarch
    // directory).
    const std::string libdir = EMRCLIENT_INSTALL_LIBDIR;
    // The directory is appended to the executable's parent, so an absolute one cannot be used.
    // Plain "lib" is left out because the next candidate covers it.
    if (!libdir.empty() && libdir[0] != '/' && libdir != "lib") {
        candidates.push_back(dir + "/../" + libdir + "/" + kInstalledName);
    }
#endif
    candidates.push_back(dir + "/../lib/" + kInstalledName);
    candidates.push_back(dir + "/" + kBesideName);
#ifdef EMRCLIENT_BUILD_TREE_LIBRARY
    // Comes last, so that a library beside the executable or in its install wins.
    candidates.push_back(EMRCLIENT_BUILD_TREE_LIBRARY);
#endif
    return candidates;
}

bool LibraryFileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// RTLD_NOW resolves the undefined functions at load time, so a missing one fails here and not in
// the middle of a later call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded
// after it.
LoadedLibrary::LoadedLibrary(const std::string& path)
    : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* reason = dlerror();
        throw CliError(kExitLibraryNotLoadable, "cannot load the library " + path + ": " +
                                                    (reason != nullptr ? reason : "unknown"));
    }
}

// handle_ is not null here, since a constructor that throws runs no destructor. Pointers from Find
// must not be used after this.
LoadedLibrary::~LoadedLibrary() {
    dlclose(handle_);
}

std::optional<std::string> LoadedLibrary::FileVersion() const {
    // A shared object carries its version in its file name, which LoadedFile shows.
    return std::nullopt;
}

std::string LoadedLibrary::LoadedFile() const {
    link_map* map = nullptr;
    std::string name = path_;
    // The loader's own record is preferred to path_, because dlopen searches for a name without a
    // slash and path_ would not say where it was found.
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        *map->l_name != '\0') {
        name = map->l_name;
    }
    char resolved[PATH_MAX];
    // When the links cannot be resolved, the name is returned as it stands.
    return realpath(name.c_str(), resolved) != nullptr ? resolved : name;
}

void* LoadedLibrary::FindSymbol(const char* name) const {
    dlerror();
    void* symbol = dlsym(handle_, name);
    // A null address counts as a missing export, so Find does not return a null pointer.
    if (symbol == nullptr) {
        throw CliError(kExitMissingExport,
                       "the library has no export " + std::string(name) + " (" + path_ + ")");
    }
    return symbol;
}

}  // namespace emrclient::cli
