// SPDX-License-Identifier: Apache-2.0
// The floor of one web-service call: a plain socket client that sends given request bytes and
// reads the reply the way the library frames it (header block, then Content-Length bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emrclient::bench {

// One exchange on a fresh connection to address:port; returns the reply's bytes, empty when
// the connection or the send failed.
std::string RawExchange(const std::string& address, std::uint16_t port, const std::string& request);

}  // namespace emrclient::bench
