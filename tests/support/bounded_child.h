// SPDX-License-Identifier: Apache-2.0
// Runs a piece of work in a child process whose address space may grow by a set amount only
// (setrlimit), with an alarm as the backstop against a run that does not end, so a fault that
// makes the work take gigabytes or minutes fails its test instead of the machine. The child
// reports the work's text and how far its resident memory rose (not in a sanitized build).
//
//   ChildReport report = RunBounded([&] { return std::to_string(Parse(text)); });
//   EXPECT_TRUE(report.finished) << report.failure;
//   EXPECT_EQ(report.text, "0");
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace emrclient::testing {

// A sanitizer reserves terabytes of address space for its shadow memory, so an address-space
// limit cannot be set there, and its allocator's figures are its own. In such a build the
// work runs in the test process itself, with the alarm alone, so the leak checker also sees
// what it leaves behind (a child ends without the checker's pass).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

struct ChildReport {
    // The child ran the work to its end and exited.
    bool finished = false;
    // What went wrong otherwise: the signal or the exit status.
    std::string failure;
    // What the work returned.
    std::string text;
    // How far the child's resident memory rose above what it had at the start, in bytes.
    std::size_t residentGrowth = 0;
};

namespace bounded_child_detail {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM", "VmSize"); 0 when missing.
inline std::size_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return static_cast<std::size_t>(std::stoull(line.substr(prefix.size()))) * 1024;
        }
    }
    return 0;
}

inline void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// The work's text, or what it threw.
template <typename Work>
std::string RunWork(Work& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    } catch (...) {
        return "exception";
    }
}

}  // namespace bounded_child_detail

// The child may grow its address space by extraBytes beyond what it has when it starts, and
// is ended by SIGALRM after alarmSeconds. The work runs in the child only; it must not need
// anything of the parent's threads but what they do by themselves (a server thread keeps
// serving in the parent). In a sanitized build it runs in this process (kSanitizedBuild).
template <typename Work>
ChildReport RunBounded(Work work, std::size_t extraBytes = std::size_t{1} << 30,
                       unsigned alarmSeconds = 60) {
    namespace detail = bounded_child_detail;
    ChildReport report;
    if constexpr (kSanitizedBuild) {
        ::alarm(alarmSeconds);
        report.text = detail::RunWork(work);
        ::alarm(0);
        report.finished = true;
        return report;
    }
    int channel[2];
    if (::pipe(channel) != 0) {
        report.failure = "pipe failed";
        return report;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        report.failure = "fork failed";
        return report;
    }
    if (pid == 0) {
        ::close(channel[0]);
        ::alarm(alarmSeconds);
        const rlim_t limit = detail::StatusBytes("VmSize") + extraBytes;
        const rlimit bound{limit, limit};
        if (::setrlimit(RLIMIT_AS, &bound) != 0) {
            ::_exit(3);
        }
        const std::size_t residentAtStart = detail::StatusBytes("VmRSS");
        const std::string text = detail::RunWork(work);
        const std::size_t peak = detail::StatusBytes("VmHWM");
        const std::size_t growth = peak > residentAtStart ? peak - residentAtStart : 0;
        // The growth first, then the text: the text may hold any byte.
        detail::WriteAll(channel[1], std::to_string(growth) + "\n" + text);
        ::close(channel[1]);
        // No exit handlers and no destructors of the parent's objects run in the child.
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        report.failure = std::string("child ended by signal ") + std::to_string(WTERMSIG(status)) +
                         " (" + ::strsignal(WTERMSIG(status)) + ")";
        return report;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report.failure = "child exited with status " + std::to_string(WEXITSTATUS(status));
        return report;
    }
    const std::size_t newline = received.find('\n');
    if (newline == std::string::npos) {
        report.failure = "child sent no report";
        return report;
    }
    report.finished = true;
    report.residentGrowth = static_cast<std::size_t>(std::stoull(received.substr(0, newline)));
    report.text = received.substr(newline + 1);
    return report;
}

}  // namespace emrclient::testing
