// The library's start and stop steps, run by the platform's load and unload hooks.
#pragma once

namespace emrclient::platform {

// Initialises Xerces-C and ACE. Never throws: a step that fails leaves the later steps undone.
void StartLibrary() noexcept;
// Runs the counterparts of the steps that succeeded, in reverse order.
void StopLibrary() noexcept;

}  // namespace emrclient::platform
