// SPDX-License-Identifier: Apache-2.0
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

// Runs another program to its end and collects what it prints, using a pipe, posix_spawn and
// waitpid. The pipe's write end becomes the child's standard output, and the parent closes its own
// copy, reads until end of file and only then collects the exit status. The child inherits the
// environment declared here.
extern char** environ;

namespace emrclient::bench {

namespace {

class Pipe {
  public:
    Pipe() {
        // O_CLOEXEC keeps the pipe's own descriptors out of the started program; the duplicate
        // that dup2 makes as standard output stays open.
        if (::pipe2(fds_, O_CLOEXEC) != 0) {
            fds_[0] = fds_[1] = -1;
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return fds_[0] >= 0; }
    int read() const { return fds_[0]; }
    int write() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

  private:
    static void Close(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            // The -1 marks the end as closed, so the destructor does not close a number that may
            // since belong to another descriptor.
            fd = -1;
        }
    }
    int fds_[2];
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

}  // namespace

std::string ProgramBesideSelf(const char* name) {
    std::vector<char> self(4096, '\0');
    // readlink adds no terminating zero, so the path is built from the returned length. For
    // /opt/b/bench the result is /opt/b/ followed by the name.
    ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string path(self.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

// The child's standard output is the pipe; its standard error stays the bench's.
std::optional<std::string> RunChild(std::vector<std::string> arguments) {
    Pipe output;
    if (!output.ok()) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.write(), STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent still holds a write end, the read below never reaches end of file.
    output.CloseWrite();
    if (failed != 0) {
        std::fprintf(stderr, "bench: cannot run %s\n", argv[0]);
        return std::nullopt;
    }
    // Reading comes before waiting, because a child that fills the pipe would block and never
    // exit.
    std::string text = ReadAll(output.read());
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: %s failed: %s\n", argv[0], text.c_str());
        return std::nullopt;
    }
    return text;
}

}  // namespace emrclient::bench
