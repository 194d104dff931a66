// SPDX-License-Identifier: Apache-2.0
// The BIO through which OpenSSL reads and writes the exchange's socket: recv, and send with
// MSG_NOSIGNAL, so that a peer that has gone raises no SIGPIPE in the host (OpenSSL's own
// socket BIO writes with write(2)). The socket is non-blocking; a would-block sets the BIO's
// retry flags and the caller waits for the socket itself.
#pragma once

#include <openssl/bio.h>

#include "platform/linux/openssl_pointer.h"

namespace emrclient::platform {

using SocketBioMethod = OpenSslPointer<BIO_METHOD, BIO_meth_free>;

// A method for BIOs over a socket; null when OpenSSL has no memory for it. It must outlive
// every BIO made with it.
SocketBioMethod NewSocketBioMethod();

// A BIO over socket, made with method; null when OpenSSL has no memory for it.
BIO* NewSocketBio(const BIO_METHOD* method, int socket);

}  // namespace emrclient::platform
