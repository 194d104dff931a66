// SPDX-License-Identifier: Apache-2.0
#include "version.h"

#include <iostream>

#include "exit_status.h"
#include "library_loader.h"

namespace emrclient::cli {

int RunVersionCommand(const CommonOptions& common) {
    // The command's own version first, so it shows even when the library cannot be loaded.
    std::cout << "emrclient " << EMRCLIENT_VERSION << std::endl;
    LoadedLibrary library(ResolveLibraryPath(common.library));
    std::cout << "library: " << library.LoadedFile() << std::endl;
    // A DLL's version resource tells the build apart where its file name does not.
    if (const std::optional<std::string> version = library.FileVersion()) {
        std::cout << "library file version: " << *version << std::endl;
    }
    return kExitOk;
}

}  // namespace emrclient::cli
