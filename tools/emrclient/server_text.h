// SPDX-License-Identifier: Apache-2.0
// The text of --server as people write it, read the same way by every command. The library
// puts "http://" in front of the text (or takes its "https://") and each service's path behind
// it, and splits the result at the first "/" and ":", so only [https://]HOST[:PORT] reaches it
// intact:
//
//   "127.0.0.1:8080"         -> host "127.0.0.1", port 8080
//   "http://ward7"           -> host "ward7", port 80 (the scheme dropped, as the library drops
//                               it from a standby server)
//   "https://ward7"          -> host "ward7", port 443, over TLS (the scheme kept for the
//                               library)
//   "ftp://ward7"            -> refused: the library speaks HTTP and HTTPS only
//   "[::1]:8080", "::1"      -> refused: the library connects over IPv4 only
//   "ward7:8080/wsORDO"      -> refused: the library adds each service's path itself
#pragma once

#include <cstdint>
#include <string>

namespace emrclient::cli {

struct ServerText {
    // [https://]HOST[:PORT], bytes as typed: what the library is given.
    std::string text;
    std::string host;
    std::uint16_t port = 80;
    // "https://" was typed: the library reaches the server over TLS.
    bool tls = false;
    // A port was typed: SOAPCLIENT_TLS=1 then keeps it, where it turns a server without one
    // to 443.
    bool portGiven = false;
};

// Throws a usage error that names --server and what is wrong. The text's bytes are looked at
// only for ASCII ":", "/" and "[", which no multi-byte character of an ASCII-based code page
// holds, so the text may be in the user's charset or in the library's code page.
ServerText ParseServerText(const std::string& typed);

}  // namespace emrclient::cli
