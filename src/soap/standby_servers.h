// SPDX-License-Identifier: Apache-2.0
// The standby servers of SOAPCLIENT_STANDBY_SERVER, tried in turn when the endpoint cannot be
// reached.
#pragma once

#include <vector>

#include "platform/standby_list_rule.h"
#include "platform/wide_string.h"

namespace emrclient {

using StandbyServer = settings::StandbyEntry<char16_t>;
using StandbyServerList = std::vector<StandbyServer>;

// Splits a value of the variable into entries by settings::SplitStandbyEntries
// (platform/standby_list_rule.h): ";"-separated, empty entries skipped, a scheme prefix up to
// the first "://" dropped ("http" and "https" noted), nothing trimmed.
StandbyServerList ParseStandbyServers(const WideString& value);

// Replaces list with the process-wide standby list. The variable is read until a reading
// yields at least one entry; from then on the list is kept for the life of the process and
// later changes of the variable are not seen. Safe to call from several threads.
void GetStandbyServers(StandbyServerList& list);

}  // namespace emrclient
