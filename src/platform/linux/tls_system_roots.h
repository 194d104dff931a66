// SPDX-License-Identifier: Apache-2.0
// The system's trusted roots, where OpenSSL's default paths name them, looked up as a chain
// asks for them instead of all read at once: SSL_CTX_set_default_verify_paths parses the whole
// bundle file (about 150 certificates, some 16 ms) before the first handshake. The hashed
// directory is asked first and reads only the certificate a chain needs; the bundle file is
// read, once, only when the directory has no certificate of a name asked for (a system whose
// directory is not hashed). SSL_CERT_DIR and SSL_CERT_FILE count as they do for OpenSSL.
#pragma once

#include <openssl/x509.h>

#include "platform/linux/openssl_pointer.h"

namespace emrclient::platform {

using BundleLookupMethod = OpenSslPointer<X509_LOOKUP_METHOD, X509_LOOKUP_meth_free>;

// The method of the bundle's lookup; it must outlive every store it is added to.
BundleLookupMethod NewBundleLookupMethod();

// Adds the directory's lookup and then the bundle's to store; false when OpenSSL has no memory
// for them.
bool AddSystemRoots(X509_STORE* store, X509_LOOKUP_METHOD* bundleMethod);

}  // namespace emrclient::platform
