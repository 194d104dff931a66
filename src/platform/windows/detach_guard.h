// SPDX-License-Identifier: Apache-2.0
// What the DLL does not do under the loader lock on its way out.
//
// FreeLibrary runs the stop sequence inside DllMain(DLL_PROCESS_DETACH), where Microsoft's DLL
// guidance forbids calling into Winsock: ACE's stop ends with WSACleanup (ACE_OS::socket_fini).
// The link wraps that import, and while the detach runs the wrapper does nothing: Winsock's
// start count is left to the process, which holds ws2_32 pinned from the first start (a count,
// not memory: nothing adds up however often the DLL is loaded). Outside the detach the call
// goes through as it is.
#pragma once

namespace emrclient::platform {

// Brackets the stop sequence in DllMain.
class DetachScope {
  public:
    DetachScope() noexcept;
    ~DetachScope();
    DetachScope(const DetachScope&) = delete;
    DetachScope& operator=(const DetachScope&) = delete;
};

}  // namespace emrclient::platform
