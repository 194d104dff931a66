// SPDX-License-Identifier: Apache-2.0
// Where the library's start runs when the system's load hook may not run it: on the first call
// of any export.
#pragma once

namespace emrclient::platform {

#if defined(_WIN32)
// Runs StartLibrary once per load of the DLL, on the first call of any export; calls that
// arrive while it runs wait for it. Windows forbids WSAStartup (part of ACE's start) in
// DllMain, and the rest of the start is too heavy to run under the loader lock.
void EnsureLibraryStarted() noexcept;
// FreeLibrary's part of the unload: StopLibrary when the start ran in this load.
void StopLibraryIfStarted() noexcept;
#else
// The shared object's constructor has started the library before any call can arrive.
inline void EnsureLibraryStarted() noexcept {}
#endif

}  // namespace emrclient::platform
