// SPDX-License-Identifier: Apache-2.0
// What the static winpthread runtime takes from the system, kept apart so that FreeLibrary
// gives it back.
//
// winpthread keeps state per thread and per lock in memory and handles that it frees when a
// thread ends or never: the lazily made parts of static mutexes, the records of threads, the
// key tables. Every thread that used the DLL and outlives it (a host's main thread above all)
// left that much behind at each unload: about 0.6 KiB and two handles a cycle. The build links
// a copy of winpthread whose allocations and handle calls come here (thread_runtime_symbols.txt
// names them): its memory lives on a heap of its own, and its handles are noted until closed.
// The last step of a FreeLibrary unload closes the handles still noted and destroys the heap,
// when no code of the DLL runs again.
#pragma once

namespace emrclient::platform {

// Closes every handle winpthread still holds and frees all its memory at once. Run only by the
// last step of a FreeLibrary unload (windows/unload_last_step.h).
void GiveBackThreadRuntime() noexcept;

}  // namespace emrclient::platform
