// SPDX-License-Identifier: Apache-2.0
// One InitParser2 call in a fresh process, and how far it raised the process's peak resident
// set above what the process held before the call.
//
//   record_peak_memory SERVER PATIENT RESIDENCE TYPE BUFFER_BYTES [WARM_UP_SERVER]
//
// Prints "rc=R result_bytes=N growth_bytes=G" on standard output. The library is loaded and
// the caller's buffer is allocated and touched before the baseline: both belong to the host.
// With WARM_UP_SERVER, the same call is first made against that server (meant to serve small
// records), so the code and the code-page tables a first call pages in are in before the
// baseline, as in a host that has called the library before; the peak is reset after it.
//
// The peak is the kernel's high-water mark of this process's own address space (VmHWM).
// getrusage's ru_maxrss is no use here: exec carries the spawning process's peak into it
// (posix_spawn shares the parent's address space until the exec), so a large parent hides
// the child's figure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "support/host_library.h"

namespace {

// "VmHWM:   12345 kB" in /proc/self/status; -1 when it cannot be read.
long long PeakResidentBytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    long long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) {
            break;
        }
    }
    std::fclose(status);
    return kib < 0 ? -1 : kib * 1024;
}

// Lets the high-water mark start again from the present resident set.
bool ResetPeakResident() {
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr) {
        return false;
    }
    const bool written = std::fputs("5", clear) >= 0;
    return std::fclose(clear) == 0 && written;
}

int Run(int argc, char** argv) {
    emrclient::testing::HostLibrary library;
    auto initParser2 = library.InitParser2();
    std::vector<char> buffer(std::strtoull(argv[5], nullptr, 10), '\1');
    if (argc == 7) {
        if (initParser2(argv[6], argv[2], argv[3], argv[4], buffer.data()) != 1) {
            std::fprintf(stderr, "record_peak_memory: the warm-up call failed\n");
            return 2;
        }
        if (!ResetPeakResident()) {
            std::fprintf(stderr, "record_peak_memory: cannot reset the peak resident set\n");
            return 2;
        }
    }
    const long long baseline = PeakResidentBytes();
    const int rc = initParser2(argv[1], argv[2], argv[3], argv[4], buffer.data());
    const long long peak = PeakResidentBytes();
    if (baseline < 0 || peak < 0) {
        std::fprintf(stderr, "record_peak_memory: no VmHWM in /proc/self/status\n");
        return 2;
    }
    std::printf("rc=%d result_bytes=%zu growth_bytes=%lld\n", rc, std::strlen(buffer.data()),
                peak - baseline);
    return rc == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: %s SERVER PATIENT RESIDENCE TYPE BUFFER_BYTES [WARM_UP_SERVER]\n",
                     argv[0]);
        return 2;
    }
    try {
        return Run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "record_peak_memory: %s\n", failure.what());
        return 2;
    }
}
