// SPDX-License-Identifier: Apache-2.0
// The five exports as a host calls them through function pointers.
#pragma once

#include <cstdint>

#include "emrclient/emrclient.h"

namespace emrclient::testing {

using XidFunction = int32_t (*)(const char*, const char*, char*);
using InitParserFunction = int32_t (*)(const char*, const char*, const char*, char*);
using InitParser2Function = int32_t (*)(const char*, const char*, const char*, const char*, char*);
using InitParser3Function = emrclient_InitParser3_fn;

}  // namespace emrclient::testing
