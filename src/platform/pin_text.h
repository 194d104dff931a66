// SPDX-License-Identifier: Apache-2.0
// A key's SHA-256 digest written as kTlsPinVariable takes it: standard base64 with its padding,
// 44 characters. Both systems' TLS write it the same way.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace emrclient::platform {

using Sha256Digest = std::array<unsigned char, 32>;

inline std::string PinText(const Sha256Digest& digest) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve(44);
    std::size_t i = 0;
    for (; i + 3 <= digest.size(); i += 3) {
        const unsigned group = digest[i] << 16 | digest[i + 1] << 8 | digest[i + 2];
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        text += kAlphabet[group >> 6 & 63];
        text += kAlphabet[group & 63];
    }
    // 32 bytes leave two: three characters and one "=".
    const unsigned group = digest[i] << 16 | digest[i + 1] << 8;
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += kAlphabet[group >> 6 & 63];
    text += '=';
    return text;
}

}  // namespace emrclient::platform
