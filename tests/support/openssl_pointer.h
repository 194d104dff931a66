// SPDX-License-Identifier: Apache-2.0
// An OpenSSL object owned as a unique_ptr that frees it with its own free function, for the
// test server, the test certificates and the tests' own OpenSSL clients.
//
//   OpenSslPointer<X509, X509_free> certificate(X509_new());
#pragma once

#include <memory>

namespace emrclient::testing {

template <typename T, void (*Free)(T*)>
struct OpenSslFree {
    void operator()(T* object) const { Free(object); }
};

template <typename T, void (*Free)(T*)>
using OpenSslPointer = std::unique_ptr<T, OpenSslFree<T, Free>>;

}  // namespace emrclient::testing
