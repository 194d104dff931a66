// SPDX-License-Identifier: Apache-2.0
// emrclient-export-name FILE OLD NEW: gives dynamic symbol OLD of shared object FILE the
// same-length name NEW, which the GNU linkers cannot emit themselves when it contains "@".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "elf_image.h"

namespace {

using exportname::ElfError;

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        throw ElfError(SystemError("cannot resolve " + path));
    }
    return resolved;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ElfError(SystemError("cannot open " + path));
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw ElfError("cannot read " + path);
    }
    return bytes;
}

// A temporary file beside the target; removed unless it has been renamed over the target.
class TempFile {
  public:
    // The template shares the target's directory, which keeps the later rename() within one
    // directory. mkstemp() overwrites the X's in place, so path_ then holds the real file name. If
    // it fails, the constructor throws and the destructor does not run, so nothing is unlinked.
    explicit TempFile(const std::string& target) : path_(target + ".XXXXXX") {
        fd_ = mkstemp(path_.data());
        if (fd_ < 0) {
            throw ElfError(SystemError("cannot create a file beside " + target));
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
        if (!renamed_) {
            unlink(path_.c_str());
        }
    }

    void Write(const std::vector<unsigned char>& bytes, mode_t mode) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // write() may accept only part of the data: if it takes 4096 of 10000 bytes, the next
            // pass starts at offset 4096 with 5904 left.
            const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                throw ElfError(SystemError("cannot write " + path_));
            }
            done += static_cast<std::size_t>(n);
        }
        // mkstemp() creates the file with owner-only access, so the mode must be set explicitly.
        // fsync() comes before the rename so that the target's name is not given to data still
        // waiting to be written out.
        if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) {
            throw ElfError(SystemError("cannot finish " + path_));
        }
        const int fd = fd_;
        // Cleared before close() so that the destructor does not close the same number again when
        // close() fails and this method throws.
        fd_ = -1;
        if (close(fd) != 0) {
            throw ElfError(SystemError("cannot close " + path_));
        }
    }

    // Call after Write(), which has flushed and closed the file. Success sets renamed_, which
    // stops the destructor from unlinking path_; failure leaves the temporary file to be removed.
    void RenameOver(const std::string& target) {
        if (rename(path_.c_str(), target.c_str()) != 0) {
            throw ElfError(SystemError("cannot replace " + target));
        }
        renamed_ = true;
    }

  private:
    std::string path_;
    int fd_ = -1;
    bool renamed_ = false;
};

void ReplaceFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        throw ElfError(SystemError("cannot stat " + path));
    }
    TempFile temp(path);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100755 becomes 0755. If this or the rename throws, the target keeps its old contents.
    temp.Write(bytes, info.st_mode & 07777);
    temp.RenameOver(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: emrclient-export-name FILE OLD NEW\n";
        return 2;
    }
    try {
        // Renaming over a symlink would replace the link, not the library it names.
        const std::string path = RealPath(argv[1]);
        std::vector<unsigned char> image = ReadFile(path);
        // kAlreadyRenamed skips the write and still exits with 0, so running the same command
        // twice succeeds.
        if (exportname::RenameDynamicSymbol(image, argv[2], argv[3]) ==
            exportname::RenameResult::kRenamed) {
            ReplaceFile(path, image);
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "emrclient-export-name: " << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
}
