#pragma once

#include <string>

namespace emrclient::platform {

// Maps a Windows code page number ("936") or a charset name to the ICU converter name. The
// command-line host names the code page the same way, from this file.
std::string ConverterNameFor(const std::string& setting);

}  // namespace emrclient::platform
