// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/tls_socket_bio.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace emrclient::platform {

namespace {

// A type of its own among the BIOs a host may have (the numbers from 128 on are the users'):
// one fixed number, since OpenSSL's counter of new ones would run out in a host that loads
// and unloads the library without end.
constexpr int kSocketBioType = 0xE5 | BIO_TYPE_SOURCE_SINK;

int SocketOf(BIO* bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

bool WouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

int SocketWrite(BIO* bio, const char* data, std::size_t length, std::size_t* written) {
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(SocketOf(bio), data, length, MSG_NOSIGNAL);
    if (sent < 0) {
        if (WouldBlock()) {
            BIO_set_retry_write(bio);
        }
        return 0;
    }
    *written = static_cast<std::size_t>(sent);
    return 1;
}

int SocketRead(BIO* bio, char* data, std::size_t length, std::size_t* read) {
    BIO_clear_retry_flags(bio);
    const ssize_t received = ::recv(SocketOf(bio), data, length, 0);
    if (received < 0) {
        if (WouldBlock()) {
            BIO_set_retry_read(bio);
        }
        return 0;
    }
    if (received == 0) {
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
        return 0;
    }
    *read = static_cast<std::size_t>(received);
    return 1;
}

long SocketControl(BIO* bio, int command, long, void*) {
    switch (command) {
        case BIO_CTRL_FLUSH:
            return 1;
        case BIO_CTRL_EOF:
            return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
        default:
            return 0;
    }
}

int SocketCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

}  // namespace

SocketBioMethod NewSocketBioMethod() {
    SocketBioMethod method(BIO_meth_new(kSocketBioType, "emrclient socket"));
    if (method && (BIO_meth_set_write_ex(method.get(), SocketWrite) != 1 ||
                   BIO_meth_set_read_ex(method.get(), SocketRead) != 1 ||
                   BIO_meth_set_ctrl(method.get(), SocketControl) != 1 ||
                   BIO_meth_set_create(method.get(), SocketCreate) != 1)) {
        method.reset();
    }
    return method;
}

BIO* NewSocketBio(const BIO_METHOD* method, int socket) {
    BIO* bio = method != nullptr ? BIO_new(method) : nullptr;
    if (bio != nullptr) {
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket)));
    }
    return bio;
}

}  // namespace emrclient::platform
