// SPDX-License-Identifier: Apache-2.0
// The thread-local-storage slots the DLL's code takes, and their return when FreeLibrary
// unloads it.
//
// A process has 1,088 slots. The static winpthread runtime takes one at every load and never
// gives it back, and ACE keeps one of the keys it makes at the first call: a host that loads
// and unloads the DLL per task used to be killed by abort() inside LoadLibrary after about 540
// cycles. Every TlsAlloc and TlsFree of the DLL's code (ours, the runtimes', Xerces-C's, ACE's)
// goes through the ledger (the link wraps the two imports), and the last step of an unload
// gives back every slot still held.
#pragma once

namespace emrclient::platform {

// Gives back every slot still noted. Run by the last step of a FreeLibrary unload
// (windows/unload_last_step.h), when no code of the DLL uses a slot again.
void GiveBackNotedSlots() noexcept;

}  // namespace emrclient::platform
