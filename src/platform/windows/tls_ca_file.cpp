// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_ca_file.h"

#include <cstring>
#include <vector>

#include "platform/windows/tls_status_words.h"
#include "platform/windows/tls_system_calls.h"

namespace emrclient::platform {

namespace {

// A bundle of every root there is stays far below this; a larger file is no CA file.
constexpr DWORD kMaxCaFileBytes = 16u << 20;

constexpr char kBegin[] = "-----BEGIN CERTIFICATE-----";
constexpr char kEnd[] = "-----END CERTIFICATE-----";

bool ReadWholeFile(const WideString& path, std::string& bytes, std::string& detail) {
    // On Windows wchar_t is a UTF-16 unit, as char16_t is.
    FileOwner file(CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        detail = StatusWords("the CA file cannot be opened", long(GetLastError()));
        return false;
    }
    const DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE || size > kMaxCaFileBytes) {
        detail = "the CA file is too large to be a CA file";
        return false;
    }
    bytes.resize(size);
    DWORD read = 0;
    if (size != 0 && (!ReadFile(file.get(), &bytes[0], size, &read, nullptr) || read != size)) {
        detail = StatusWords("the CA file cannot be read", long(GetLastError()));
        return false;
    }
    return true;
}

// Adds one PEM block, header and footer included; false when it is no certificate.
bool AddBlock(HCERTSTORE store, const char* block, DWORD length) {
    DWORD size = 0;
    if (!TlsCalls().CryptStringToBinaryA(block, length, CRYPT_STRING_BASE64HEADER, nullptr, &size,
                                         nullptr, nullptr)) {
        return false;
    }
    std::vector<BYTE> der(size);
    return TlsCalls().CryptStringToBinaryA(block, length, CRYPT_STRING_BASE64HEADER, der.data(),
                                           &size, nullptr, nullptr) &&
           TlsCalls().CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                       CERT_STORE_ADD_USE_EXISTING, nullptr);
}

// How many BEGIN/END CERTIFICATE blocks were added; -1 when one of them is broken, which fails
// the file as OpenSSL fails it on Linux. Text between the blocks (comments, other PEM kinds) is
// passed over.
int AddCertificates(HCERTSTORE store, const std::string& text) {
    int added = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t begin = text.find(kBegin, at);
        if (begin == std::string::npos) {
            return added;
        }
        const std::size_t end = text.find(kEnd, begin);
        if (end == std::string::npos) {
            return added;
        }
        at = end + std::strlen(kEnd);
        if (!AddBlock(store, text.data() + begin, DWORD(at - begin))) {
            return -1;
        }
        ++added;
    }
}

}  // namespace

StorePointer LoadCaFile(const WideString& path, std::string& detail) {
    std::string text;
    if (!ReadWholeFile(path, text, detail)) {
        return nullptr;
    }
    StorePointer store(TlsCalls().CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0,
                                                CERT_STORE_CREATE_NEW_FLAG, nullptr));
    if (!store) {
        detail = StatusWords("no certificate store could be made", long(GetLastError()));
        return nullptr;
    }
    const int added = AddCertificates(store.get(), text);
    if (added <= 0) {
        detail = added == 0 ? "the CA file holds no certificate"
                            : "the CA file holds a certificate that cannot be read";
        return nullptr;
    }
    return store;
}

}  // namespace emrclient::platform
