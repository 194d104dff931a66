// SPDX-License-Identifier: Apache-2.0
// How InitParser3 gets its decorated export name "_InitParser3@20".
#pragma once

#ifdef _WIN32
// The standard-call function is InitParser3@20 to the linker; the module-definition file
// exports it as "_InitParser3@20".
#define EMRCLIENT_INITPARSER3_LINK_NAME
#else
// The GNU linkers read "@" as a version marker, so the function is linked under a placeholder
// of the same length that is renamed after the link.
#define EMRCLIENT_INITPARSER3_LINK_NAME __asm__("_InitParser3_20")
#endif
