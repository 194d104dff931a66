// SPDX-License-Identifier: Apache-2.0
#include "cli_process.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

// Runs a program as a child process, feeds its standard input, collects what it prints and returns
// that with its exit status. RunCli gives the child three pipes; RunCliOnTerminal puts both
// outputs on one pseudo-terminal. Both go the same way: Spawn starts the child with a cleaned
// environment, the parent closes its copies of the child's ends, Exchange moves the bytes until
// the outputs end, and Wait collects the status. The order matters, since an end left open in the
// parent would keep Exchange waiting. TempFile provides scratch files that are removed with the
// object.
extern char** environ;

namespace emrclient::testing {

namespace {

// Sole owner of a descriptor, with -1 for none. Closing twice does no harm, and Exchange relies on
// get() being -1 to tell that a stream has ended.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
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
    // Delegates so that both ends come from a single pipe call; element 0 is the end to read from
    // and element 1 the end to write to.
    Pipe() : Pipe(NewPipe()) {}
    explicit Pipe(std::array<int, 2> fds) : read(fds[0]), write(fds[1]) {}
    Fd read;
    Fd write;
};

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool IsLocaleVariable(const std::string& entry) {
    return StartsWith(entry, "LANG=") || StartsWith(entry, "LANGUAGE=") || StartsWith(entry, "LC_");
}

// Picks the inherited variables that could change what the program does or prints, so that a test
// does not depend on the shell that started it.
bool Steers(const std::string& entry) {
    return StartsWith(entry, "EMRCLIENT_LIBRARY=") || StartsWith(entry, "SOAPCLIENT_") ||
           IsLocaleVariable(entry);
}

bool NamesLocale(const Environment& environment) {
    for (const auto& entry : environment) {
        // The "=" is added because the test looks at whole entries: the name LANG has to become
        // "LANG=" to match.
        if (IsLocaleVariable(entry.first + "=")) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ChildEnvironment(const Environment& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!Steers(*entry)) {
            entries.emplace_back(*entry);
        }
    }
    // Fixes the locale unless the test names one itself, so the program runs in the same locale
    // whatever the machine is set to.
    if (!NamesLocale(extra)) {
        entries.emplace_back("LC_ALL=C");
    }
    for (const auto& [name, value] : extra) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers lead into the given strings, which must stay alive and unchanged while the result
// is used. The closing null marks the end of the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The child's end of each stream, and the parent's ends, which the child closes.
struct ChildStreams {
    int in;
    int out;
    int err;
    // A child that kept the write end of its own input would never see that input end.
    std::vector<int> parentEnds;
};

pid_t Spawn(const std::string& program, std::vector<std::string> argv, std::vector<std::string> env,
            const ChildStreams& streams) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, streams.in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, streams.out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, streams.err, STDERR_FILENO);
    // dup2 leaves the originals open in the child; each is closed once (one terminal may be
    // both outputs) unless it is 0, 1 or 2.
    std::set<int> closes(streams.parentEnds.begin(), streams.parentEnds.end());
    closes.insert({streams.in, streams.out, streams.err});
    for (int fd : closes) {
        if (fd > STDERR_FILENO) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
    }
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, so that value goes into the
    // message.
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
    // With nothing to send, the child must see the end of its input at once.
    if (input.empty()) {
        in.Close();
    }
    // Runs until both outputs have ended. Unsent input does not keep it going, because the program
    // may exit without reading it.
    while (out.get() >= 0 || err.get() >= 0) {
        // A closed stream has descriptor -1, which poll skips and reports with no events. After an
        // interrupted poll the events are still 0 as well, so that round does nothing.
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
            // Any event counts, not only data: a hangup has to reach read too, which then returns
            // 0 or an error and closes the stream.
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

namespace {

std::vector<std::string> Argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Follows the shell's convention for a program ended by a signal: signal 11 gives 128 + 11 =
    // 139, so a crash cannot pass for an ordinary small status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void IgnoreSigpipe() {
    // Done once for the whole test process, so that writing to a child that no longer reads fails
    // with EPIPE instead of ending the tests. An ignored signal stays ignored across exec, so the
    // children start with it ignored too.
    static const bool ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)ignored;
}

// A pseudo-terminal whose slave passes bytes as they are: no "\r" added, no echo.
struct RawTerminal {
    RawTerminal() {
        int masterFd = -1;
        int slaveFd = -1;
        if (openpty(&masterFd, &slaveFd, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
        }
        // Handed to their owners before anything else can fail, so both descriptors are closed if
        // a later step throws.
        master.Reset(masterFd);
        slave.Reset(slaveFd);
        termios mode{};
        if (tcgetattr(slave.get(), &mode) != 0) {
            throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
        }
        cfmakeraw(&mode);
        if (tcsetattr(slave.get(), TCSANOW, &mode) != 0) {
            throw std::runtime_error(std::string("tcsetattr: ") + std::strerror(errno));
        }
    }
    Fd master;
    Fd slave;
};

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& input,
                 const Environment& environment, const std::string& program) {
    IgnoreSigpipe();
    Pipe in, out, err;
    pid_t pid = Spawn(program, Argv(program, args), ChildEnvironment(environment),
                      {in.read.get(),
                       out.write.get(),
                       err.write.get(),
                       {in.write.get(), out.read.get(), err.read.get()}});
    // While the parent holds a write end of an output pipe, reading that pipe never reports its
    // end, and Exchange would not return.
    in.read.Close();
    out.write.Close();
    err.write.Close();

    CliResult result;
    Exchange(input, in.write, out.read, err.read, result);
    // Only after the outputs are drained: a child blocked on a full pipe would never exit, and
    // waiting for it first would hang.
    result.status = Wait(pid);
    return result;
}

// The master reads what the program wrote until every slave descriptor is closed, which
// Linux reports as EIO.
CliResult RunCliOnTerminal(const std::vector<std::string>& args, const std::string& input,
                           const Environment& environment, const std::string& program) {
    IgnoreSigpipe();
    Pipe in;
    RawTerminal terminal;
    pid_t pid = Spawn(program, Argv(program, args), ChildEnvironment(environment),
                      {in.read.get(),
                       terminal.slave.get(),
                       terminal.slave.get(),
                       {in.write.get(), terminal.master.get()}});
    in.read.Close();
    // The parent's own copy counts as an open slave descriptor, so the master would not report the
    // end while it exists.
    terminal.slave.Close();

    CliResult result;
    // Holds no descriptor, so Exchange takes standard error as already ended. What the program
    // writes to either output arrives in result.out, and result.err stays empty.
    Fd noErr;
    Exchange(input, in.write, terminal.master, noErr, result);
    result.status = Wait(pid);
    return result;
}

namespace {
// The process number keeps test programs running at the same time apart, and the atomic counter
// does so for files within one of them.
std::string UniqueTempPath() {
    static std::atomic<int> counter{0};
    return ::testing::TempDir() + "emrclient-cli-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++);
}
}  // namespace

// Only picks a name. The file itself does not exist until the test or the program under test
// writes it.
TempFile::TempFile() : path_(UniqueTempPath()) {}

TempFile::TempFile(const std::string& content) : TempFile() {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // child can read the full content. Binary mode keeps the bytes as given.
    std::ofstream(path_, std::ios::binary) << content;
}

TempFile::~TempFile() {
    // The result is ignored, because the file may never have been created.
    std::remove(path_.c_str());
}

std::string TempFile::Read() const {
    std::ifstream file(path_, std::ios::binary);
    std::ostringstream content;
    // A file that does not exist gives an empty string here and no error.
    content << file.rdbuf();
    return content.str();
}

}  // namespace emrclient::testing
