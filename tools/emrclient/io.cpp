// SPDX-License-Identifier: Apache-2.0
#include "io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "exit_status.h"

namespace emrclient::cli {

namespace {

// Drops the result of fclose, which is fine for reading and on error paths; WriteOutput closes by
// hand where the result counts.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

CliError FileError(const std::string& action, const std::string& name, int error) {
    return CliError(kExitInputOutput,
                    "cannot " + action + " " + name + ": " + std::strerror(error));
}

std::string ReadAll(std::FILE* file, const std::string& name) {
    std::string content;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        content.append(chunk, got);
    }
    // fread gives 0 both at the end and on an error; only ferror tells a whole file from a broken
    // read.
    if (std::ferror(file)) {
        throw FileError("read", name, errno);
    }
    return content;
}

void WriteAll(std::FILE* file, std::string_view bytes, const std::string& name) {
    // Without the flush, a full disk could go unseen here, because the bytes may still sit in the
    // stream's buffer.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fflush(file) != 0) {
        throw FileError("write", name, errno);
    }
}

}  // namespace

std::string ReadInput(const std::string& path) {
    if (path == "-") {
        return ReadAll(stdin, "standard input");
    }
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw FileError("open", path, errno);
    }
    return ReadAll(file.get(), path);
}

void WriteOutput(const std::optional<std::string>& path, std::string_view bytes) {
    if (!path) {
        WriteAll(stdout, bytes, "standard output");
        return;
    }
    // "wb" empties an existing file at once, and the b keeps Windows from changing line ends.
    File file(std::fopen(path->c_str(), "wb"));
    if (!file) {
        throw FileError("open", *path, errno);
    }
    WriteAll(file.get(), bytes, *path);
    // Released first, so that a failed close can be reported and FileCloser does not close the
    // file a second time.
    std::FILE* raw = file.release();
    if (std::fclose(raw) != 0) {
        throw FileError("write", *path, errno);
    }
}

void Report(std::string_view message) {
    std::string line = "emrclient: ";
    line.append(message);
    line += '\n';
    // The result is ignored: there is nowhere left to report a failure of standard error.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace emrclient::cli
