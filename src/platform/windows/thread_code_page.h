// SPDX-License-Identifier: Apache-2.0
// The two lookups of the calling thread's ANSI code page that Windows offers; the platform
// chooses one of them once per process (ChooseThreadCodePageLookup).
#pragma once

#include "platform/code_page.h"

namespace emrclient::platform::windows {

// NT 5 and later: CP_THREAD_ACP, which the conversion functions read as the code page of the
// calling thread's locale.
CodePage ThreadAnsiCodePageConstant();

// Older systems: the thread locale's default ANSI code page, or the system's when the locale
// names none.
CodePage ThreadLocaleDefaultCodePage();

// Whether the system knows CP_THREAD_ACP (the NT family from major version 5 on).
bool KnowsThreadAnsiCodePage();

}  // namespace emrclient::platform::windows
