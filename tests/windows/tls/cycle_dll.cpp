// SPDX-License-Identifier: Apache-2.0
// A DLL made of the SChannel stream's sources alone, whose FreeLibrary forgets the TLS sessions
// inside DllMain as the library's stop does: cycle_host.c loads and unloads it to show that a
// credential retired under the loader lock is freed by the next load, and nothing piles up.
#include <winsock2.h>

#include <windows.h>

#include <chrono>

#include "platform/tls_stream.h"
#include "platform/windows/tls_credential.h"

using emrclient::platform::TlsHandshakeFacts;
using emrclient::platform::TlsSettings;
using emrclient::platform::TlsStream;

// One handshake with 127.0.0.1:port as host; the failure as TlsFailure's value, 0 for none.
extern "C" __declspec(dllexport) int CycleHandshake(SOCKET socket, const char* host, int port,
                                                    const wchar_t* caFile) {
    TlsSettings settings;
    settings.caFile = emrclient::WideString(reinterpret_cast<const char16_t*>(caFile));
    TlsHandshakeFacts facts;
    std::unique_ptr<TlsStream> tls = TlsStream::Handshake(
        static_cast<emrclient::platform::TlsSocket>(socket), host, static_cast<std::uint16_t>(port),
        settings, std::chrono::steady_clock::now() + std::chrono::seconds(5), facts);
    return static_cast<int>(facts.failure);
}

// The current credential's handle, as Wine numbers them: a slot of secur32's table, which a
// freed credential gives back to the next.
extern "C" __declspec(dllexport) unsigned long CycleCredential() {
    long status = 0;
    const auto credential = emrclient::platform::ShareTlsCredential(status);
    return credential ? static_cast<unsigned long>(credential->get()->dwLower) : ~0ul;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        emrclient::platform::ForgetTlsSessions();
    }
    return TRUE;
}
