// The standby servers of SOAPCLIENT_STANDBY_SERVER, tried in turn when the endpoint cannot be
// reached.
#pragma once

#include <vector>

#include "platform/wide_string.h"

namespace emrclient {

using StandbyServerList = std::vector<WideString>;

// Splits a value of the variable into host names, in the order they stand: entries are
// separated by ";", empty entries are skipped, and everything up to and including the first
// "://" of an entry is dropped. Nothing is trimmed and no duplicate is removed.
StandbyServerList ParseStandbyServers(const WideString& value);

// Replaces list with the process-wide standby list. The variable is read until a reading
// yields at least one entry; from then on the list is kept for the life of the process and
// later changes of the variable are not seen. Safe to call from several threads.
void GetStandbyServers(StandbyServerList& list);

}  // namespace emrclient
