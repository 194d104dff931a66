// SPDX-License-Identifier: Apache-2.0
// The test process's own name resolution: numeric addresses and "localhost" resolve, every
// other host name fails at once with "no such name", so no test ever queries a name server.
//
// Link the OBJECT library emrclient_test_resolver into a test executable. It exports the
// process's getaddrinfo and gethostbyname family (the target adds -rdynamic), so ACE and any
// library the test loads with dlopen resolve through it.
#pragma once

#include <cstddef>

namespace emrclient::testing {

// Host names refused since the process started.
std::size_t RefusedHostLookups();

}  // namespace emrclient::testing
