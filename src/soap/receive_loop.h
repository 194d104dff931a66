// Reading one HTTP reply from a connection, independent of the socket that delivers it.
#pragma once

#include <cstddef>
#include <string>

namespace emrclient {

// Where the reply's bytes come from.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads at most capacity bytes into buffer. Gives the number of bytes read (> 0), 0 when
    // the peer has closed the connection, or a negative number when the read failed.
    virtual std::ptrdiff_t Read(char* buffer, std::size_t capacity) = 0;
};

// Reads one reply in pieces of at most settings::kReceiveChunkBytes and gives what the reply
// reader is to see:
// - with a "Content-Length: " header: every byte up to the read in which the header block, the
//   blank line and the announced body were complete, including whatever else that read gave;
// - with a header block whose Transfer-Encoding is chunked: the header block and its blank
//   line followed by the decoded body, reading ending at the last chunk and its trailer;
// - otherwise, and whenever a read fails or the peer closes first: every byte received.
// Throws CCommException messages::kBadContentLength when the announced length is 0, no number or
// too large to be held.
std::string ReceiveReply(ByteSource& source);

}  // namespace emrclient
