// SPDX-License-Identifier: Apache-2.0
// A server certificate's facts and pin, in the words the Linux side gives them.
#pragma once

#include <string>

#include "platform/tls_stream.h"
#include "platform/windows/tls_handles.h"

namespace emrclient::platform {

// The base64 SHA-256 of the DER SubjectPublicKeyInfo; empty when it could not be computed.
std::string PinOf(const CERT_CONTEXT* certificate);

TlsCertificateFacts DescribeCertificate(const CERT_CONTEXT* certificate);

}  // namespace emrclient::platform
