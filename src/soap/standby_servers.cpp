#include "soap/standby_servers.h"

#include <mutex>
#include <string_view>

#include "platform/environment_settings.h"

namespace emrclient {

namespace {

constexpr char16_t kSeparator = u';';
constexpr std::u16string_view kSchemeEnd = u"://";

void FinishEntry(WideString& entry, StandbyServerList& servers) {
    if (entry.empty()) {
        return;
    }
    // A scheme prefix is allowed in front of the host name; what follows it is taken whole.
    std::size_t schemeEnd = entry.find(kSchemeEnd.data(), 0, kSchemeEnd.size());
    if (schemeEnd != WideString::npos) {
        entry.erase(0, schemeEnd + kSchemeEnd.size());
    }
    servers.push_back(std::move(entry));
    entry.clear();
}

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
    StandbyServerList servers;
    WideString entry;
    // The value is read like a zero-terminated buffer: up to its first NUL.
    for (char16_t unit : value) {
        if (unit == u'\0') {
            break;
        }
        if (unit == kSeparator) {
            FinishEntry(entry, servers);
        } else {
            entry.push_back(unit);
        }
    }
    FinishEntry(entry, servers);
    return servers;
}

void GetStandbyServers(StandbyServerList& list) {
    StandbyState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.servers.empty()) {
        std::optional<WideString> value = platform::StandbyServerSetting();
        if (value) {
            state.servers = ParseStandbyServers(*value);
        }
    }
    list = state.servers;
}

}  // namespace emrclient
