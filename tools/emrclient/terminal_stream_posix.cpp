// SPDX-License-Identifier: Apache-2.0
#include <unistd.h>

#include "locale_text.h"
#include "terminal_stream.h"

namespace emrclient::cli {

bool IsTerminal(Stream stream) {
    // isatty returns 0 on failure as well, so a closed stream counts as no terminal and its output
    // stays unconverted.
    return isatty(stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

std::string StreamCharset(Stream) {
    return LocaleCharset();
}

void PrepareStandardStreams() {}

}  // namespace emrclient::cli
