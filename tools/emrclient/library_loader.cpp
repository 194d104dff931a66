// SPDX-License-Identifier: Apache-2.0
#include "library_loader.h"

#include <cstdlib>

#include "exit_status.h"

namespace emrclient::cli {

namespace {

constexpr const char* kLibraryVariable = "EMRCLIENT_LIBRARY";

}  // namespace

std::string ResolveLibraryPath(const std::optional<std::string>& option) {
    if (option) {
        // An empty --library is an error and does not fall through to the variable or the default
        // places.
        if (option->empty()) {
            throw UsageError("option --library needs a value");
        }
        return *option;
    }
    const char* fromEnvironment = std::getenv(kLibraryVariable);
    // A variable set to nothing counts as unset.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    std::string tried;
    for (const std::string& candidate : DefaultLibraryCandidates()) {
        // Only existence is checked, so a file that exists but cannot be loaded ends the search
        // and fails later, in LoadedLibrary. Later candidates are not tried.
        if (LibraryFileExists(candidate)) {
            return candidate;
        }
        tried += "\n  " + candidate;
    }
    throw CliError(kExitLibraryNotLoadable,
                   std::string(kLibraryName) + " not found; give it with --library PATH or " +
                       std::string(kLibraryVariable) + "; looked for:" + tried);
}

}  // namespace emrclient::cli
