#include "cli_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace emrclient::testing {

namespace {

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_;
};

std::array<int, 2> NewPipe() {
    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    return fds;
}

struct Pipe {
    Pipe() : Pipe(NewPipe()) {}
    explicit Pipe(std::array<int, 2> fds) : read(fds[0]), write(fds[1]) {}
    Fd read;
    Fd write;
};

bool Steers(const std::string& entry) {
    return entry.rfind("EMRCLIENT_LIBRARY=", 0) == 0 || entry.rfind("SOAPCLIENT_", 0) == 0;
}

std::vector<std::string> ChildEnvironment(const Environment& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!Steers(*entry)) {
            entries.emplace_back(*entry);
        }
    }
    for (const auto& [name, value] : extra) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

pid_t Spawn(const std::string& program, std::vector<std::string> argv, std::vector<std::string> env,
            Pipe& in, Pipe& out, Pipe& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
    for (int fd : {in.read.get(), in.write.get(), out.read.get(), out.write.get(), err.read.get(),
                   err.write.get()}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    pid_t pid = -1;
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, Pointers(argv).data(),
                            Pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(error));
    }
    return pid;
}

// Feeds standard input and drains both outputs at once, so no pipe fills up and blocks.
void Exchange(const std::string& input, Fd& in, Fd& out, Fd& err, CliResult& result) {
    std::size_t written = 0;
    if (input.empty()) {
        in.Close();
    }
    while (out.get() >= 0 || err.get() >= 0) {
        pollfd fds[3] = {{in.get(), POLLOUT, 0}, {out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
        if (poll(fds, 3, -1) < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        if (fds[0].revents != 0) {
            ssize_t n = write(in.get(), input.data() + written, input.size() - written);
            written += n > 0 ? static_cast<std::size_t>(n) : 0;
            if (n < 0 || written == input.size()) {
                in.Close();  // EPIPE: the program stopped reading
            }
        }
        std::pair<Fd*, std::string*> readers[] = {{&out, &result.out}, {&err, &result.err}};
        for (int i = 0; i < 2; ++i) {
            if (fds[i + 1].revents != 0) {
                char chunk[65536];
                ssize_t n = read(readers[i].first->get(), chunk, sizeof chunk);
                if (n <= 0) {
                    readers[i].first->Close();
                } else {
                    readers[i].second->append(chunk, static_cast<std::size_t>(n));
                }
            }
        }
    }
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& input,
                 const Environment& environment, const std::string& program) {
    static const bool sigpipeIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)sigpipeIgnored;
    Pipe in, out, err;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = Spawn(program, argv, ChildEnvironment(environment), in, out, err);
    in.read.Close();
    out.write.Close();
    err.write.Close();

    CliResult result;
    Exchange(input, in.write, out.read, err.read, result);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {
std::string UniqueTempPath() {
    static std::atomic<int> counter{0};
    return ::testing::TempDir() + "emrclient-cli-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++);
}
}  // namespace

TempFile::TempFile() : path_(UniqueTempPath()) {}

TempFile::TempFile(const std::string& content) : TempFile() {
    std::ofstream(path_, std::ios::binary) << content;
}

TempFile::~TempFile() {
    std::remove(path_.c_str());
}

std::string TempFile::Read() const {
    std::ifstream file(path_, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace emrclient::testing
