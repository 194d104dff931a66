#pragma once

#include <string>

namespace emrclient::platform {

// Maps a Windows code page number ("936") or a charset name to the ICU converter name.
std::string ConverterNameFor(const std::string& setting);

}  // namespace emrclient::platform
