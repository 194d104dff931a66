// SPDX-License-Identifier: Apache-2.0
// An OpenSSL object owned as a unique_ptr that frees it with its own free function.
//
//   OpenSslPointer<SSL, SSL_free> ssl(SSL_new(ctx));
#pragma once

#include <memory>

namespace emrclient::platform {

template <typename T, void (*Free)(T*)>
struct OpenSslFree {
    void operator()(T* object) const { Free(object); }
};

template <typename T, void (*Free)(T*)>
using OpenSslPointer = std::unique_ptr<T, OpenSslFree<T, Free>>;

}  // namespace emrclient::platform
