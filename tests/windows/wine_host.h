// SPDX-License-Identifier: Apache-2.0
// What only the Windows host process under Wine can tell, beside the host loader's interface
// (support/host_library.h) that wine_host_library.cpp implements for the DLL.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

namespace emrclient::testing {

// The ANSI code page of the Windows host process.
unsigned HostAnsiCodePage();

// How far the host's stack check sees the stack pointer move over a call of a standard-call
// function and of a C-convention function of the host's own, both with two arguments.
struct StackCheckMoves {
    long standardCall;
    long cCall;
};
StackCheckMoves HostStackCheckMoves();

// The next count calls wait for each other on their threads in the host and then enter the
// DLL together.
void HostGateNextCalls(int count);

// Whether the host makes every call on its main thread, one after the other, as a program with
// one user-interface thread does, instead of each on a thread of its own (the default).
void HostCallsOnMainThread(bool onMainThread);

// A file's version resource as the host reads it with GetFileVersionInfoA: the fixed file
// version ("a.b.c.d") and the strings of its U.S. English block.
struct FileVersionInfo {
    std::string fixedFileVersion;
    std::string fileVersion;
    std::string productVersion;
    std::string productName;
    std::string fileDescription;
    std::string originalFilename;
    std::string companyName;
    std::string legalCopyright;
};
FileVersionInfo HostFileVersion(const char* path);

// Whether Winsock is started in the host process (the host never starts it itself).
bool HostWinsockStarted();

// The thread-local-storage slots still free in the host process. The library's start takes
// some (ACE's keys) and its stop gives back every one the DLL took.
int HostFreeTlsSlots();

// A call of the export with this ordinal with an output buffer of bufferBytes, summed up
// instead of copied back: for results too large to pass whole between the processes.
struct LargeCall {
    long result = -1;
    // The zero-terminated text the export wrote: its length, its first 256 and last 64 bytes.
    std::size_t length = 0;
    std::string head;
    std::string tail;
    // Whether a byte past the terminator was written.
    bool writtenBeyond = false;
    // The host process's peaks since it started.
    unsigned long long peakCommitBytes = 0;
    unsigned long long peakWorkingSetBytes = 0;
};
LargeCall HostLargeCall(unsigned ordinal, std::initializer_list<const char*> inputs,
                        std::size_t bufferBytes);

}  // namespace emrclient::testing
