// SPDX-License-Identifier: Apache-2.0
// emrclient --version: the command's version and the library file it loads.
#pragma once

#include "options.h"

namespace emrclient::cli {

// Prints "emrclient <version>", then loads the library as every command does and prints
// "library: <file>" (the loaded file, links resolved, so its name carries the library's
// version), and on Windows "library file version: <a.b.c.d>" from the DLL's version resource.
// Throws a CliError when the library cannot be loaded.
int RunVersionCommand(const CommonOptions& common);

}  // namespace emrclient::cli
