// Every setting of the library and its default, in one place.
#pragma once

#include <chrono>
#include <cstddef>

namespace emrclient::settings {

// Environment: the system ANSI code page, as a Windows code page number ("936", "1252",
// "65001") or a charset name ICU knows. Read once per process.
inline constexpr const char* kAnsiCodePageVariable = "SOAPCLIENT_ANSI_CODEPAGE";
inline constexpr const char* kDefaultAnsiCodePage = "936";

// Environment: standby servers, ";"-separated host names tried when the endpoint is down.
inline constexpr const char* kStandbyServerVariable = "SOAPCLIENT_STANDBY_SERVER";
// The value is read into 1024 UTF-16 units, terminator included.
inline constexpr std::size_t kStandbyServerBufferUnits = 1024;

// Environment, opt-in: seconds a single read of a reply may wait. Unset or 0: no limit.
inline constexpr const char* kReceiveTimeoutVariable = "SOAPCLIENT_RECEIVE_TIMEOUT";

// Each connection attempt, to the endpoint and to every standby server.
inline constexpr std::chrono::seconds kConnectTimeout{30};
// One read of a reply takes at most this many bytes.
inline constexpr std::size_t kReceiveChunkBytes = 1024;

// Internal entities a single parse may expand before it is stopped.
inline constexpr unsigned kEntityExpansionLimit = 10000;
// Deepest nesting of elements a parse accepts; a deeper text gives no document. Records nest
// a few dozen levels; the DOM's walks recurse once per level.
inline constexpr unsigned kMaxElementDepth = 1000;

// Xerces-C's DOM heap: first and largest block, and the largest piece served from a block
// (Xerces-C's defaults are 16 KiB, 128 KiB and 256 bytes).
inline constexpr std::size_t kDomHeapInitialBlock = 0x4000;
inline constexpr std::size_t kDomHeapMaxBlock = 0x80000;
inline constexpr std::size_t kDomHeapMaxPiece = 0x1000;

// Build setting EMRCLIENT_SERVICE_NAMESPACE.
#ifndef EMRCLIENT_SERVICE_NAMESPACE
#define EMRCLIENT_SERVICE_NAMESPACE "urn:wsORDO"
#endif
inline constexpr const char16_t* kServiceNamespace = u"" EMRCLIENT_SERVICE_NAMESPACE;

}  // namespace emrclient::settings
