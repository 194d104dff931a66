// Every setting of the library and its default, in one place: the environment variables a
// host or administrator sets, the build settings, and the tunables of the implementation with
// the reason for each value. The environment is read by platform/environment_settings.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/ansi_code_page_setting.h"

namespace emrclient::settings {

// Environment: the system ANSI code page (Linux; Windows uses its own),
// kAnsiCodePageVariable with its default kDefaultAnsiCodePage. Both, and how a value names a
// converter, are in platform/ansi_code_page_setting.h, which the command-line host shares.

// Environment: standby servers, ";"-separated host names tried when the endpoint is down.
inline constexpr const char* kStandbyServerVariable = "SOAPCLIENT_STANDBY_SERVER";
// The value is read into 1024 UTF-16 units, terminator included.
inline constexpr std::size_t kStandbyServerBufferUnits = 1024;

// Environment, opt-in: seconds a single read of a reply may wait. Unset or 0: no limit.
inline constexpr const char* kReceiveTimeoutVariable = "SOAPCLIENT_RECEIVE_TIMEOUT";
// A time-out setting becomes whole milliseconds, the unit poll(2) waits in: the nearest one,
// but never less than kShortestTimeout, since a wait of zero would fail every read at once.
// poll takes at most INT_MAX milliseconds (24.8 days) and ACE hands it the count cut to an
// int, so a longer setting used to wrap around to no wait or to waiting for ever; it gets
// kLongestTimeout instead, the longest wait there is (the administrator asked for a very
// long one). Windows' select takes this much as well, so the rule is the same there.
inline constexpr std::chrono::milliseconds kShortestTimeout{1};
inline constexpr std::chrono::milliseconds kLongestTimeout{INT32_MAX};

// The port of an endpoint URL that names none, and of a protocol object before SetServer.
inline constexpr std::int32_t kDefaultPort = 80;
// Each connection attempt, to the endpoint and to every standby server.
inline constexpr std::chrono::seconds kConnectTimeout{30};
// One read of a reply takes at most this many bytes. What a read gives is what the peer has sent
// so far, so the size is invisible on the wire; a large reply takes few system calls. The
// reads go straight into the reply's own string (on the heap: a thread's stack may be small).
inline constexpr std::size_t kReceiveChunkBytes = std::size_t{64} << 10;
// Once a reply's Content-Length is known, room for the whole reply is reserved at once, but
// never more than this: a server's claim is not taken on trust. Larger replies still arrive,
// growing as they come.
inline constexpr std::size_t kMaxReservedReplyBytes = std::size_t{32} << 20;
// The most bytes one reply may take, every byte received counted (interim 1xx blocks, chunk
// framing and trailers too); a reply not complete within it fails as a cut reply does. A
// server that streams without end would otherwise grow the reply until memory runs out.
// 256 MiB is ten times the largest records (tens of MiB) and about the most a 32-bit host
// (2 GiB of address space) can carry through a reply's copies (the received bytes, the
// parser's UTF-16 text, the returned value), so no reply a host could use is refused.
// Environment: kMaxReplyBytesVariable, a byte count in decimal, replaces it (0 or no number:
// not set).
inline constexpr std::size_t kMaxReplyBytes = std::size_t{256} << 20;
inline constexpr const char* kMaxReplyBytesVariable = "SOAPCLIENT_MAX_REPLY_BYTES";
// The request envelope's first buffer; it grows as a larger envelope needs. Records' requests
// are a few hundred bytes.
inline constexpr std::size_t kInitialRequestBodyBytes = 1023;

// The DOM writer hands over a few UTF-16 units at a time around every escaped character; the
// ANSI output gathers this many before each conversion, so a conversion's fixed cost is spread
// over a run and the run stays small beside the document.
inline constexpr std::size_t kAnsiEncoderRunUnits = 8192;
// Longest input, terminator included, the conversions to and from the calling thread's code
// page accept; the 2-bytes-a-unit budget of the narrowing must stay within 31 bits.
inline constexpr std::size_t kThreadConversionLimit = 0x3FFFFFFF;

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
