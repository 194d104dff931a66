#include "platform/tcp_calls.h"

#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>

#include <cerrno>

namespace emrclient::platform {

// Winsock raises no signal for a write on a connection the peer has closed or reset; the
// send fails with an error code. ACE's connector, gathered write and timed read serve as
// they are.
ACE_HANDLE ConnectWithin(const ACE_INET_Addr& address, const ACE_Time_Value& timeout) {
    ACE_SOCK_Stream stream;
    ACE_SOCK_Connector connector;
    ACE_Time_Value wait = timeout;
    if (connector.connect(stream, address, &wait, ACE_Addr::sap_any, 0, 0, 0, 0) == -1) {
        stream.close();
        return ACE_INVALID_HANDLE;
    }
    return stream.get_handle();
}

// ACE leaves Winsock's error codes in errno, and its own ETIME when the wait ran out. Some of
// these codes may share a value in a C library, so they are compared one by one.
const char* ConnectErrorName(int error) {
    if (error == WSAECONNREFUSED || error == ECONNREFUSED) {
        return "refused";
    }
    if (error == WSAETIMEDOUT || error == ETIME || error == ETIMEDOUT) {
        return "timed out";
    }
    if (error == WSAEHOSTUNREACH || error == WSAENETUNREACH || error == EHOSTUNREACH ||
        error == ENETUNREACH) {
        return "unreachable";
    }
    if (error == WSAEINTR || error == EINTR) {
        return "interrupted";
    }
    return nullptr;
}

bool SendAll(ACE_HANDLE socket, const iovec* buffers, int count) {
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
        total += buffers[i].iov_len;
    }
    ACE_SOCK_Stream stream(socket);
    const ssize_t sent = stream.sendv_n(buffers, count);
    return sent >= 0 && static_cast<std::size_t>(sent) == total;
}

std::ptrdiff_t ReceiveSome(ACE_HANDLE socket, char* buffer, std::size_t capacity,
                           const ACE_Time_Value* timeout) {
    ACE_SOCK_Stream stream(socket);
    return stream.recv(buffer, capacity, timeout);
}

}  // namespace emrclient::platform
