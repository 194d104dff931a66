// SPDX-License-Identifier: Apache-2.0
// The roots of kTlsCaFileVariable: a PEM file of one or more certificates, read at every
// handshake, so that a replaced file takes effect at the next connection and nothing of crypt32
// is kept that the stop, inside DllMain, would have to free.
#pragma once

#include <string>

#include "platform/wide_string.h"
#include "platform/windows/tls_handles.h"

namespace emrclient::platform {

// A memory store of the file's certificates; null when the file cannot be read or holds no
// certificate, with the reason in detail.
StorePointer LoadCaFile(const WideString& path, std::string& detail);

}  // namespace emrclient::platform
