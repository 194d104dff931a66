// SPDX-License-Identifier: Apache-2.0
// The system calls of one exchange's TCP connection. Linux needs no signal mask around a
// write and no flag changes around every read; neither does Windows, where a write raises no
// signal either.
#pragma once

#include <ace/INET_Addr.h>
#include <ace/Time_Value.h>
#include <ace/os_include/sys/os_uio.h>

#include <cstddef>

namespace emrclient::platform {

// A TCP socket connected to address within timeout, in blocking mode; ACE_INVALID_HANDLE
// when the attempt failed: refused, unreachable, not done within timeout, or its wait
// interrupted by a signal (as ACE's timed connect counts it). A failed attempt leaves the reason
// in errno (ETIMEDOUT, or ETIME as ACE reports it, when the wait ran out).
ACE_HANDLE ConnectWithin(const ACE_INET_Addr& address, const ACE_Time_Value& timeout);

// The reason of a failed connect in a word or two ("refused", "timed out", "unreachable"), for
// the call log; null for an error code without one of its own.
const char* ConnectErrorName(int error);

// Writes every byte of the count buffers in order; false when the connection fails first. A
// peer that has closed or reset the connection raises no signal in the host.
bool SendAll(ACE_HANDLE socket, const iovec* buffers, int count);

// One read of at most capacity bytes: the count, 0 at the end of the peer's data, or -1 with
// errno (EINTR when a signal interrupted the wait; ETIME when timeout, if given, passed
// without a byte).
std::ptrdiff_t ReceiveSome(ACE_HANDLE socket, char* buffer, std::size_t capacity,
                           const ACE_Time_Value* timeout);

}  // namespace emrclient::platform
