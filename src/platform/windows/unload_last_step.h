// SPDX-License-Identifier: Apache-2.0
// The last thing FreeLibrary runs in the DLL: what the runtimes linked into it keep until the
// process ends, given back so that a host may load and unload the DLL without end.
//
// The step is registered before anything else (by an initialiser of the C runtime) and so runs
// last, after every static destructor, when no code of the DLL runs again in this load. It gives
// back:
// - the unloading thread's winpthread state: an event, a duplicate of the thread's handle and
//   the thread's pthread-key values (thread_local objects among them). winpthread frees them
//   when a thread ends, but a thread that outlives the DLL ends when the DLL is gone;
// - the C++ runtime's emergency pool for exceptions (about 19 KiB), which it frees only when
//   asked;
// - the thread-local-storage slots (windows/tls_slot_ledger.h).
// A detach because the process ends does nothing of this: the system takes everything back.
#pragma once

namespace emrclient::platform {

// Called from DllMain at DLL_PROCESS_DETACH, before the static destructors run: whether the
// detach is FreeLibrary.
void NoteDetach(bool byFreeLibrary) noexcept;

// Registers the last step; run once, by the C runtime at the load.
void RegisterLastUnloadStep() noexcept;

}  // namespace emrclient::platform
