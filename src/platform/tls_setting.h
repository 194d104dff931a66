// SPDX-License-Identifier: Apache-2.0
// The settings that put a connection under TLS, and how their values are read.
//
// This header is shared on purpose with the command-line host, whose `check` says which servers
// it reaches over TLS and which pins are in force: it must read the settings exactly as the
// library does. So it stays header-only and depends on the standard library alone.
//
//   server text "https://emr.example:8443"   TLS to port 8443; "https://emr.example": port 443
//   SOAPCLIENT_TLS=1                          TLS to every endpoint and standby server
//   SOAPCLIENT_TLS_CA_FILE=/etc/ward/ca.pem   roots trusted beside the system's
//   SOAPCLIENT_TLS_PIN=<base64>;<base64>      the server's key must be one of these
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace emrclient::settings {

// Environment, opt-in: "1" reaches every server over TLS, and a server text without a port then
// means kHttpsPort; "0" or unset leaves TLS to server texts that name the scheme. Any other
// value is refused (TlsPolicy::Invalid): a warning once, and no server is called until it is
// mended, since a policy that asks for encryption must not be read as one that does not.
inline constexpr const char* kTlsVariable = "SOAPCLIENT_TLS";
// Environment, opt-in: a PEM file of certificates trusted as roots beside the system's (a path
// in the system's code page on Windows, the bytes as they stand on Linux).
inline constexpr const char* kTlsCaFileVariable = "SOAPCLIENT_TLS_CA_FILE";
// Environment, opt-in: ";"-separated base64 SHA-256 digests of a server's SubjectPublicKeyInfo;
// when set, a TLS connection succeeds only with a key whose digest is one of them.
inline constexpr const char* kTlsPinVariable = "SOAPCLIENT_TLS_PIN";

inline constexpr int kHttpsPort = 443;

// The scheme that puts one server text under TLS, matched without regard to case.
inline constexpr std::string_view kHttpsScheme = "https://";
inline constexpr std::string_view kHttpScheme = "http://";

enum class TlsPolicy { SchemeOnly, Everywhere, Invalid };

inline TlsPolicy ParseTlsPolicy(std::string_view value) {
    if (value.empty() || value == "0") {
        return TlsPolicy::SchemeOnly;
    }
    return value == "1" ? TlsPolicy::Everywhere : TlsPolicy::Invalid;
}

// Whether text begins with scheme, ASCII letters compared without case; Char is char or
// char16_t.
template <typename Char>
bool StartsWithScheme(const std::basic_string<Char>& text, std::string_view scheme) {
    if (text.size() < scheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        Char unit = text[i];
        if (unit >= Char('A') && unit <= Char('Z')) {
            unit = static_cast<Char>(unit - Char('A') + Char('a'));
        }
        if (unit != Char(static_cast<unsigned char>(scheme[i]))) {
            return false;
        }
    }
    return true;
}

// The pins of a kTlsPinVariable value: ";"-separated, spaces around an entry and empty entries
// dropped. An entry is kept as written even when it is no digest at all: it then matches no
// key, so a mistyped pin refuses the server rather than turning pinning off.
inline std::vector<std::string> SplitTlsPins(std::string_view value) {
    std::vector<std::string> pins;
    while (!value.empty()) {
        const std::size_t end = value.find(';');
        std::string_view entry = value.substr(0, end);
        while (!entry.empty() && entry.front() == ' ') {
            entry.remove_prefix(1);
        }
        while (!entry.empty() && entry.back() == ' ') {
            entry.remove_suffix(1);
        }
        if (!entry.empty()) {
            pins.emplace_back(entry);
        }
        value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    }
    return pins;
}

// Whether a pin has the form of a SHA-256 digest in base64: 43 characters of the standard
// alphabet and one "=".
inline bool IsPinShaped(std::string_view pin) {
    if (pin.size() != 44 || pin.back() != '=') {
        return false;
    }
    for (std::size_t i = 0; i < 43; ++i) {
        const char c = pin[i];
        const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!base64) {
            return false;
        }
    }
    return true;
}

}  // namespace emrclient::settings
