// SPDX-License-Identifier: Apache-2.0
// SOAPCLIENT_TLS_CA_FILE as the library reads it, and whether the file it names gives roots.
// The library does not say so until a handshake fails ("CA file unreadable"), so `check` says
// it beside the settings.
#pragma once

#include <optional>
#include <string>

#include "platform/wide_string.h"

namespace emrclient::cli {

// The variable as the library hands it to each handshake: on Linux its bytes, one unit for
// each, on Windows its UTF-16 value. Nothing when unset or empty.
std::optional<WideString> CaFileVariable();

// Nothing when the file can be read and holds a PEM certificate; else why not ("cannot be
// read: No such file or directory", "holds no PEM certificate").
std::optional<std::string> CaFileProblem(const WideString& path);

// The path for the report: on Linux the bytes as they stand, as a file name is; on Windows
// UTF-8.
std::string CaFileText(const WideString& path);

// The system's part of CaFileProblem: the file's bytes into bytes, or why it cannot be read.
std::optional<std::string> ReadCaFile(const WideString& path, std::string& bytes);

}  // namespace emrclient::cli
