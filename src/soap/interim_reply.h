// SPDX-License-Identifier: Apache-2.0
// Reads the status code of a header block, and recognises the interim (1xx) header blocks a
// server may send before its final reply.
#pragma once

#include <string_view>

namespace emrclient {

// Whether a header block (status line first) is an interim reply: its status line is
// "HTTP/" version, one blank and a three-digit status code beginning with 1, followed by a
// blank, the line end or nothing. HTTP/1.1 lets a server send any number of them (100
// Continue, 102 Processing, 103 Early Hints, ...) before the final reply, and a client must
// read past them, whether it expects one or not; they carry no body.
bool HeaderBlockIsInterim(std::string_view headerBlock);

// The three-digit status code of a header block whose status line has the form above, else -1.
int StatusCode(std::string_view headerBlock);

}  // namespace emrclient
