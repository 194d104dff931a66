// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ca_file_probe.h"
#include "platform/tls_setting.h"

namespace emrclient::cli {

namespace {

// Owns one descriptor, so each return of ReadCaFile closes it. A failed open leaves -1 here, which
// the destructor skips. Copying is deleted because two owners would close the same descriptor
// twice.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::optional<WideString> CaFileVariable() {
    const char* value = std::getenv(settings::kTlsCaFileVariable);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    WideString units;
    for (const char* byte = value; *byte != '\0'; ++byte) {
        // Going through unsigned char stops sign extension where char is signed: byte 0xC3 becomes
        // unit 0x00C3, not 0xFFC3.
        units += static_cast<char16_t>(static_cast<unsigned char>(*byte));
    }
    return units;
}

std::string CaFileText(const WideString& path) {
    return UnitBytes(path);
}

std::optional<std::string> ReadCaFile(const WideString& path, std::string& bytes) {
    const FileDescriptor file(::open(UnitBytes(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    // When open fails, fstat is not called, so errno still holds the reason open gave.
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        return std::string(std::strerror(errno));
    }
    // A read-only open of a directory succeeds on Linux, so it has to be told apart here, before
    // the first read.
    if (S_ISDIR(status.st_mode)) {
        return std::string("a directory, not a file");
    }
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0) {
            return std::nullopt;
        }
        // An interrupted read matches neither this test nor the next, and the loop reads again.
        if (count < 0 && errno != EINTR) {
            return std::string(std::strerror(errno));
        }
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }
}

}  // namespace emrclient::cli
