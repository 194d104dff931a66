// The export-level tests' view of the library, for emrclient.dll under Wine: the same
// interface as the Linux host loader (tests/support/host_library.h), which this header stands
// in for, so the same test sources and their tables of cases run against the DLL.
//
// A HostLibrary loads the DLL into one 32-bit Windows host process (tests/windows/host.c) that
// runs under Wine for the whole test program; the function pointers it hands out pass each
// call to that host, which calls the export through a standard-call pointer and reports the
// result, how far the stack pointer moved and every byte written into its buffer. The bytes
// are written into the caller's buffer here, so the tests check them as they do on Linux.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "emrclient/emrclient.h"
#include "support/export_functions.h"

namespace emrclient::testing {

// The DLL under test, as the Windows host names it.
const char* LibraryPath();

class HostLibrary {
  public:
    // Loads the DLL into the host (LoadLibraryA), which also finds every export by name and
    // by ordinal; throws when that fails.
    explicit HostLibrary(const char* path = LibraryPath());
    // Unloads it (FreeLibrary).
    ~HostLibrary();
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    // Null when the library has no such export.
    void* Find(const char* name) const;

    template <typename Function>
    Function Get(const char* name) const {
        void* symbol = Find(name);
        if (symbol == nullptr) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
        return reinterpret_cast<Function>(symbol);
    }

    XidFunction GetXidData() const { return Get<XidFunction>("GetXidData"); }
    XidFunction GetXidData2() const { return Get<XidFunction>("GetXidData2"); }
    InitParserFunction InitParser() const { return Get<InitParserFunction>("InitParser"); }
    InitParser2Function InitParser2() const { return Get<InitParser2Function>("InitParser2"); }
    InitParser3Function InitParser3() const {
        return Get<InitParser3Function>(EMRCLIENT_INITPARSER3_SYMBOL);
    }
};

// The ANSI code page of the Windows host process.
unsigned HostAnsiCodePage();

// How far the host's stack check sees the stack pointer move over a call of a standard-call
// function and of a C-convention function of the host's own, both with two arguments.
struct StackCheckMoves {
    long standardCall;
    long cCall;
};
StackCheckMoves HostStackCheckMoves();

}  // namespace emrclient::testing
