// SPDX-License-Identifier: Apache-2.0
#include "ca_file_probe.h"

namespace emrclient::cli {

std::optional<std::string> CaFileProblem(const WideString& path) {
    std::string bytes;
    if (std::optional<std::string> problem = ReadCaFile(path, bytes)) {
        return "cannot be read: " + *problem;
    }
    // What both systems' TLS take from the file: the certificates between these lines.
    if (bytes.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        return std::string("holds no PEM certificate");
    }
    return std::nullopt;
}

}  // namespace emrclient::cli
