// SPDX-License-Identifier: Apache-2.0
// Keeps ICU in the process once the library has loaded it.
#pragma once

namespace emrclient::platform {

// ICU keeps process-wide state (its converter alias table, its data cache, its mutexes) that
// nothing frees short of u_cleanup, which a library may not call: the host or another library
// of the process may use ICU too. When ICU went out of the process with the library, that
// state was lost on every unload, and the next load built it anew. Marked "never unload", the
// ICU that the library brought in stays, and every later load reuses its state. Does nothing
// if the dynamic loader cannot find ICU's file; never throws.
void KeepIcuResident() noexcept;

}  // namespace emrclient::platform
