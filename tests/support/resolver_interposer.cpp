// SPDX-License-Identifier: Apache-2.0
#include "support/resolver_interposer.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>

#include <strings.h>
#include <atomic>
#include <cerrno>
#include <cstring>

// C linkage and default visibility give each definition the C library's plain symbol name and let
// it be exported, so callers in other loaded libraries bind to it.
#define EMRCLIENT_INTERPOSE extern "C" __attribute__((visibility("default")))

namespace {

// Atomic because lookups may come from several threads at once.
std::atomic<std::size_t> refusedLookups{0};

template <typename Function>
Function Real(const char* name) {
    // The definition after this executable's own: the C library's (or a sanitizer's wrapper).
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool IsLocalhost(const char* name) {
    return strcasecmp(name, "localhost") == 0 || strcasecmp(name, "localhost.") == 0;
}

bool IsNumericIpv4(const char* name) {
    in_addr address;
    return inet_pton(AF_INET, name, &address) == 1;
}

// Relaxed order is enough, as the count guards no other data.
void Refuse() {
    refusedLookups.fetch_add(1, std::memory_order_relaxed);
}

// A name the test process answers without any lookup: an IPv4 literal, or "localhost" as its
// loopback address.
const char* LocalAnswer(const char* name) {
    // A null name gets no answer, so the gethostbyname family refuses and counts it.
    if (name == nullptr) {
        return nullptr;
    }
    if (IsNumericIpv4(name)) {
        return name;
    }
    return IsLocalhost(name) ? "127.0.0.1" : nullptr;
}

}  // namespace

namespace emrclient::testing {

std::size_t RefusedHostLookups() {
    return refusedLookups.load(std::memory_order_relaxed);
}

}  // namespace emrclient::testing

EMRCLIENT_INTERPOSE int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                                    addrinfo** result) {
    using Function = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const Function real = Real<Function>("getaddrinfo");
    // The caller's hints are const, so the flag is added to a copy, which stays zeroed when hints
    // is null.
    addrinfo numericHints{};
    if (hints != nullptr) {
        numericHints = *hints;
    }
    // Only numeric forms are handed on: with AI_NUMERICHOST the real resolver never asks a
    // name server.
    numericHints.ai_flags |= AI_NUMERICHOST;
    // A null node names no host and needs no lookup, so the call goes on with the caller's own
    // hints.
    if (node == nullptr) {
        return real(node, service, hints, result);
    }
    int status = real(node, service, &numericHints, result);
    // EAI_NONAME is what a node that is not numeric yields under AI_NUMERICHOST. Success and other
    // errors go back to the caller as they are.
    if (status != EAI_NONAME) {
        return status;
    }
    if (IsLocalhost(node)) {
        const char* loopback = numericHints.ai_family == AF_INET6 ? "::1" : "127.0.0.1";
        return real(loopback, service, &numericHints, result);
    }
    Refuse();
    return EAI_NONAME;
}

EMRCLIENT_INTERPOSE hostent* gethostbyname(const char* name) {
    using Function = hostent* (*)(const char*);
    static const Function real = Real<Function>("gethostbyname");
    if (const char* answer = LocalAnswer(name)) {
        return real(answer);
    }
    Refuse();
    // This family reports failure through h_errno, not errno.
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

EMRCLIENT_INTERPOSE hostent* gethostbyname2(const char* name, int family) {
    using Function = hostent* (*)(const char*, int);
    static const Function real = Real<Function>("gethostbyname2");
    // LocalAnswer gives IPv4 literals only, so any other family is refused, even for "localhost"
    // with AF_INET6.
    if (const char* answer = LocalAnswer(name); answer != nullptr && family == AF_INET) {
        return real(answer, family);
    }
    Refuse();
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

EMRCLIENT_INTERPOSE int gethostbyname_r(const char* name, hostent* entry, char* buffer,
                                        std::size_t length, hostent** result, int* error) {
    using Function = int (*)(const char*, hostent*, char*, std::size_t, hostent**, int*);
    static const Function real = Real<Function>("gethostbyname_r");
    if (const char* answer = LocalAnswer(name)) {
        return real(answer, entry, buffer, length, result, error);
    }
    // The reentrant forms report through the caller's result and error pointers, so both are set
    // and h_errno is left alone.
    Refuse();
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    return ENOENT;
}

EMRCLIENT_INTERPOSE int gethostbyname2_r(const char* name, int family, hostent* entry, char* buffer,
                                         std::size_t length, hostent** result, int* error) {
    using Function = int (*)(const char*, int, hostent*, char*, std::size_t, hostent**, int*);
    static const Function real = Real<Function>("gethostbyname2_r");
    if (const char* answer = LocalAnswer(name); answer != nullptr && family == AF_INET) {
        return real(answer, family, entry, buffer, length, result, error);
    }
    Refuse();
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    // Nonzero marks the failure, alongside the null result.
    return ENOENT;
}
