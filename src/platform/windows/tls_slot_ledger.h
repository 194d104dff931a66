// SPDX-License-Identifier: Apache-2.0
// The thread-local-storage slots the DLL's code takes, and their return when FreeLibrary
// unloads it.
//
// A process has 1,088 slots. The static winpthread runtime takes one at every load and never
// gives it back, and ACE keeps one of the keys it makes at the first call: a host that loads
// and unloads the DLL per task used to be killed by abort() inside LoadLibrary after about 540
// cycles. Every TlsAlloc and TlsFree of the DLL's code (ours, the runtimes', Xerces-C's, ACE's)
// goes through the ledger (the link wraps the two imports), and the last step of an unload
// gives back every slot still held. By then every user of the slots has finished: the loader
// runs the TLS callbacks before the entry point, and the entry point runs the static
// destructors before this step, which is registered first and so runs last.
#pragma once

namespace emrclient::platform {

// Called from DllMain at DLL_PROCESS_DETACH: whether the detach is FreeLibrary (the slots are
// given back) or the process ending (the system takes everything back; nothing is done).
void NoteDetach(bool byFreeLibrary) noexcept;

}  // namespace emrclient::platform
