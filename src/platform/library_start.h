// SPDX-License-Identifier: Apache-2.0
// The library's start and stop steps, run by the platform's load and unload hooks.
#pragma once

namespace emrclient::platform {

// Initialises Xerces-C and ACE. Never throws: a step that fails leaves the later steps undone.
void StartLibrary() noexcept;
// Runs the stop hooks, then the counterparts of the steps that succeeded, in reverse order.
void StopLibrary() noexcept;

// Work the stop sequence does first, while Xerces-C is still initialised: the pools give
// back the objects they keep across calls. Registered during static initialisation (one
// thread); at most settings::kMaxStopHooks: one more aborts the load, in every build.
using StopHook = void (*)() noexcept;
void RegisterStopHook(StopHook hook) noexcept;

}  // namespace emrclient::platform
