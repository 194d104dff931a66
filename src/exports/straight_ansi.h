// SPDX-License-Identifier: Apache-2.0
// A record's ANSI text written straight into the caller's buffer as it is made, with no copy
// of it held anywhere. Only for a text whose writing cannot start again once a byte is written:
// the buffer's bytes behind the terminator are never written, and a failure leaves no part of a
// result there.
#pragma once

#include <functional>

#include "text/utf16_sink.h"

namespace emrclient {

// Whether the system ANSI code page encodes a text in pieces as it encodes it whole, which
// writing straight into the buffer takes.
bool AnsiEncodesStraight();

// Encodes what write puts into its sink into buffer, which has room for it, then writes a zero
// byte behind it.
void WriteAnsiStraight(char* buffer, const std::function<void(Utf16Sink&)>& write);

}  // namespace emrclient
