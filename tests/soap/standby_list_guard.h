// SPDX-License-Identifier: Apache-2.0
// The standby list is filled once per process; tests of that rule need a process of their own,
// which ctest gives every test (gtest_discover_tests).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "soap/standby_servers.h"

// Skips the test when an earlier test in this process has already filled the list.
#define EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST()                                             \
    do {                                                                                   \
        ::unsetenv("SOAPCLIENT_STANDBY_SERVER");                                           \
        ::emrclient::StandbyServerList standbyProbe;                                       \
        ::emrclient::GetStandbyServers(standbyProbe);                                      \
        if (!standbyProbe.empty()) {                                                       \
            GTEST_SKIP() << "the standby list of this process is already filled; run the " \
                            "test in a process of its own (ctest does)";                   \
        }                                                                                  \
    } while (false)
