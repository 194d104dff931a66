// SPDX-License-Identifier: Apache-2.0
// The setting that names the standby servers, and how its value splits into host names.
//
// This header is shared on purpose with the command-line host, whose `check` tries the
// standby servers in the order the library would: it must read the list exactly as the
// library does. So it stays header-only and depends on the standard library alone. The
// library splits the UTF-16 value; the command-line host the value's bytes, which splits them
// the same way since ";" and "://" are single bytes no code page uses inside a character.
//
//   "a;;http://b;c://d://e" -> "a", "b", "d://e"
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace emrclient::settings {

// Environment: standby servers, ";"-separated host names tried when the endpoint is down.
inline constexpr const char* kStandbyServerVariable = "SOAPCLIENT_STANDBY_SERVER";
// The value is read into 1024 UTF-16 units, terminator included: a value of more units gives
// no standby servers.
inline constexpr std::size_t kStandbyServerBufferUnits = 1024;

// Splits a value of the variable into host names, in the order they stand: entries are
// separated by ";", empty entries are skipped, and everything up to and including the first
// "://" of an entry is dropped. Nothing is trimmed and no duplicate is removed. The value is
// read like a zero-terminated buffer: up to its first NUL.
template <typename Char>
std::vector<std::basic_string<Char>> SplitStandbyServers(const std::basic_string<Char>& value) {
    using String = std::basic_string<Char>;
    const Char schemeEnd[] = {Char(':'), Char('/'), Char('/')};
    std::vector<String> servers;
    String entry;
    const auto finish = [&] {
        if (entry.empty()) {
            return;
        }
        // A scheme prefix is allowed in front of the host name; what follows it is taken
        // whole.
        const std::size_t end = entry.find(schemeEnd, 0, 3);
        if (end != String::npos) {
            entry.erase(0, end + 3);
        }
        servers.push_back(std::move(entry));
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

}  // namespace emrclient::settings
