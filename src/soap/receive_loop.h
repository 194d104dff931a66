// SPDX-License-Identifier: Apache-2.0
// Reading one HTTP reply from a connection, independent of the socket that delivers it.
#pragma once

#include <cstddef>

#include "soap/call_trace.h"
#include "soap/reply_buffer.h"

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
// reader is to see.
//
// Header blocks: every complete header block whose status line is interim (1xx,
// HeaderBlockIsInterim) is dropped as it arrives, with its blank line; the first other one is
// the final header block, which alone frames the reply, and the text handed on begins with
// it. What follows holds for the text from the final header block on:
// - the final header block, with its blank line, declares Transfer-Encoding chunked: the
//   header block and its blank line followed by the decoded body, reading ending at the last
//   chunk and its trailer, or at framing that is no chunked body (the data decoded before it
//   is kept); chunked framing wins over any Content-Length, whichever read the blank line
//   comes in;
// - otherwise, when the final header block announces its body's length (AnnouncedBodyBytes
//   over that block alone): the header block, the blank line and exactly the announced
//   bytes; reading ends once they have arrived, and whatever else came is no part of the
//   reply, in whatever read it came;
// - otherwise: every byte received until the peer closes or a read fails.
// A reply is cut when the peer closes or a read fails before a chunked body's last chunk and
// trailer, or before a Content-Length reply's announced bytes; a cut reply throws
// CCommException messages::kBadEnvelope, the reader's message for an envelope that does not
// parse. When the connection ends before the final header block is complete, the text so far
// is handed on as it is.
// Throws CCommException messages::kBadContentLength when the announced length is 0, no number
// or too large to be held, or announced twice with different numbers, and the final header
// block does not declare chunked; a connection that ends before that header block is complete
// throws it when the text so far announces such a length.
// Bound: every byte received counts (interim blocks, chunk framing and trailers too); reads
// never ask for more than maxReplyBytes + 1 bytes in all, and a reply that is not complete
// once more than maxReplyBytes bytes have arrived throws CCommException
// messages::kBadEnvelope, as a cut reply does.
ReplyBytes ReceiveReply(ByteSource& source, std::size_t maxReplyBytes);
// The same, with the call log's shape of the reply (soap/call_trace.h) filled in as the framing
// becomes known, also for a reply that fails.
ReplyBytes ReceiveReply(ByteSource& source, std::size_t maxReplyBytes, ReplyShape& shape);

}  // namespace emrclient
