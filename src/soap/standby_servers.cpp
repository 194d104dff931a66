// SPDX-License-Identifier: Apache-2.0
#include "soap/standby_servers.h"

#include <mutex>

#include "platform/environment_settings.h"
#include "platform/standby_list_rule.h"

namespace emrclient {

namespace {

// Keeps one server list for the whole process behind a mutex; a lookup that finds it empty reads
// and parses the setting first.
struct StandbyState {
    std::mutex mutex;
    StandbyServerList servers;
};

StandbyState& State() {
    static StandbyState state;
    return state;
}

}  // namespace

StandbyServerList ParseStandbyServers(const WideString& value) {
    return settings::SplitStandbyEntries(value);
}

void GetStandbyServers(StandbyServerList& list) {
    StandbyState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A setting that is absent or yields no entries, such as ";", leaves the list empty, so the
    // next call reads it again.
    if (state.servers.empty()) {
        std::optional<WideString> value = platform::StandbyServerSetting();
        if (value) {
            state.servers = ParseStandbyServers(*value);
        }
    }
    list = state.servers;
}

}  // namespace emrclient
