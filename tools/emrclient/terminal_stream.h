// SPDX-License-Identifier: Apache-2.0
// Standard output and standard error as a person sees them: whether one is a terminal, and the
// charset text must be in to show there. POSIX (terminal_stream_posix.cpp): the locale's
// charset on both. Windows (terminal_stream_windows.cpp): a console shows its output code page
// (GetConsoleOutputCP), which may differ from the ANSI code page the program's texts and the
// DLL's are in; a stream redirected to a file or a pipe gets the ANSI code page, as Windows
// programs write files.
#pragma once

#include <string>

namespace emrclient::cli {

enum class Stream { kOutput, kError };

bool IsTerminal(Stream stream);

// A charset name that locale_text.h's functions take.
std::string StreamCharset(Stream stream);

// Before anything is read or written: on Windows standard input and output in binary mode, so
// that a document passes byte for byte (no CR added before LF, no stop at 0x1A). POSIX streams
// are that already.
void PrepareStandardStreams();

}  // namespace emrclient::cli
