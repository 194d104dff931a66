// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "locale_text.h"
#include "terminal_stream.h"
#include "windows_text.h"

namespace emrclient::cli {

namespace {

HANDLE Handle(Stream stream) {
    return GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

// A console, not merely a character device: _isatty also holds for NUL and a serial port.
bool IsTerminal(Stream stream) {
    DWORD mode = 0;
    return GetConsoleMode(Handle(stream), &mode) != 0;
}

std::string StreamCharset(Stream stream) {
    const UINT console = IsTerminal(stream) ? GetConsoleOutputCP() : 0;
    return console != 0 ? windows::CharsetOfCodePage(console) : LocaleCharset();
}

void PrepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace emrclient::cli
