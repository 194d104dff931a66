// SPDX-License-Identifier: Apache-2.0
// The setting that names the standby servers, and how its value splits into host names.
//
// This header is shared on purpose with the command-line host, whose `check` tries the
// standby servers in the order the library would: it must read the list exactly as the
// library does. So it stays header-only and depends on the standard library alone. The
// library splits the UTF-16 value; the command-line host the value's bytes, which splits them
// the same way since ";" and "://" are single bytes no code page uses inside a character.
//
//   "a;;http://b;c://d://e;https://f" -> "a", "b", "d://e", "f" (over TLS)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/tls_setting.h"

namespace emrclient::settings {

// Environment: standby servers, ";"-separated host names tried when the endpoint is down.
inline constexpr const char* kStandbyServerVariable = "SOAPCLIENT_STANDBY_SERVER";
// The value is read into 1024 UTF-16 units, terminator included: a value of more units gives
// no standby servers.
inline constexpr std::size_t kStandbyServerBufferUnits = 1024;

// How an entry names its server's transport: "https://host" over TLS, "http://host" plain, a bare
// host (or any other scheme) as the endpoint is reached.
enum class StandbyScheme { None, Http, Https };

template <typename Char>
struct StandbyEntry {
    std::basic_string<Char> host;
    StandbyScheme scheme = StandbyScheme::None;

    bool operator==(const StandbyEntry& other) const {
        return host == other.host && scheme == other.scheme;
    }
};

// Splits a value of the variable into entries, in the order they stand: entries are
// separated by ";", empty entries are skipped, and everything up to and including the first
// "://" of an entry is dropped, "http" and "https" (in any case) noted as its scheme. Nothing is
// trimmed and no duplicate is removed. The value is read like a zero-terminated buffer: up to
// its first NUL.
template <typename Char>
std::vector<StandbyEntry<Char>> SplitStandbyEntries(const std::basic_string<Char>& value) {
    using String = std::basic_string<Char>;
    const Char schemeEnd[] = {Char(':'), Char('/'), Char('/')};
    std::vector<StandbyEntry<Char>> servers;
    String entry;
    const auto finish = [&] {
        if (entry.empty()) {
            return;
        }
        // A scheme prefix is allowed in front of the host name; what follows it is taken
        // whole.
        StandbyScheme scheme = StandbyScheme::None;
        const std::size_t end = entry.find(schemeEnd, 0, 3);
        if (end != String::npos) {
            const String prefix = entry.substr(0, end + 3);
            if (StartsWithScheme(prefix, kHttpsScheme) && prefix.size() == kHttpsScheme.size()) {
                scheme = StandbyScheme::Https;
            } else if (StartsWithScheme(prefix, kHttpScheme) &&
                       prefix.size() == kHttpScheme.size()) {
                scheme = StandbyScheme::Http;
            }
            entry.erase(0, end + 3);
        }
        servers.push_back(StandbyEntry<Char>{std::move(entry), scheme});
        entry.clear();
    };
    for (Char unit : value) {
        if (unit == Char('\0')) {
            break;
        }
        if (unit == Char(';')) {
            finish();
        } else {
            entry.push_back(unit);
        }
    }
    finish();
    return servers;
}

// The host names of SplitStandbyEntries, without their schemes.
template <typename Char>
std::vector<std::basic_string<Char>> SplitStandbyServers(const std::basic_string<Char>& value) {
    std::vector<std::basic_string<Char>> hosts;
    for (StandbyEntry<Char>& entry : SplitStandbyEntries(value)) {
        hosts.push_back(std::move(entry.host));
    }
    return hosts;
}

}  // namespace emrclient::settings
