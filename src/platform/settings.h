// SPDX-License-Identifier: Apache-2.0
// Every setting of the library and its default, in one place: the environment variables a
// host or administrator sets, the build settings, and the tunables of the implementation with
// the reason for each value. The environment is read by platform/environment_settings.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/ansi_code_page_setting.h"
#include "platform/call_log_setting.h"
#include "platform/record_service_paths.h"
#include "platform/standby_list_rule.h"
#include "platform/timeout_setting.h"

namespace emrclient::settings {

// Environment: the system ANSI code page (Linux; Windows uses its own),
// kAnsiCodePageVariable with its default kDefaultAnsiCodePage. Both, and how a value names a
// converter, are in platform/ansi_code_page_setting.h, which the command-line host shares.

// Environment: standby servers, kStandbyServerVariable read into kStandbyServerBufferUnits,
// and the rule that splits the value, in platform/standby_list_rule.h (shared with the
// command-line host). The record services' paths are in platform/record_service_paths.h.

// Environment, opt-in: the receive and connect time-outs, kReceiveTimeoutVariable and
// kConnectTimeoutVariable, with kConnectTimeout and the rule that reads both
// (kShortestTimeout, kLongestTimeout) in platform/timeout_setting.h, which the command-line
// host shares.

// Environment, opt-in: the call log, kCallLogVariable (platform/call_log_setting.h, which the
// command-line host shares); platform/call_log_file.h writes it.

// The library's version in the call log: the project's version in the build.
#ifndef EMRCLIENT_VERSION
#define EMRCLIENT_VERSION "unknown"
#endif
inline constexpr const char* kLibraryVersion = EMRCLIENT_VERSION;

// The port of an endpoint URL that names none, and of a protocol object before SetServer.
inline constexpr std::int32_t kDefaultPort = 80;
// One read of a reply takes at most this many bytes. What a read gives is what the peer has sent
// so far, so the size is invisible on the wire; a large reply takes few system calls. The
// reads go straight into the reply's own block (on the heap: a thread's stack may be small).
inline constexpr std::size_t kReceiveChunkBytes = std::size_t{64} << 10;
// Once a reply's Content-Length is known, room for the whole reply is reserved at once, but
// never more than this: a server's claim is not taken on trust. Larger replies still arrive,
// growing as they come.
inline constexpr std::size_t kMaxReservedReplyBytes = std::size_t{32} << 20;
// A reply of unknown length whose block grows to at least this many bytes moves into a mapping
// of its own on Linux (platform/reply_mapping.h), which grows without copying. Measured over
// loopback (bench/exchange_bench, unknown-length replies, against the heap alone): 1 to 16 MiB
// within 0.96-1.24 of the heap's time, about run-to-run noise; 64 MiB 0.38-0.50. A later start
// (4, 8 or 16 MiB) is 1.03-1.50 at the sizes past it and gains no more at 64 MiB: the move then
// copies a larger block. A reply of known length stays on the heap, where one block of its size
// is made once.
inline constexpr std::size_t kMappedReplyBytes = std::size_t{1} << 20;
// A mapped block lies in an address range of this size reserved without memory, in which it
// grows in place; only a larger reply moves. Address space, not memory: a 64-bit process has
// plenty.
inline constexpr std::size_t kReservedReplyBytes = std::size_t{64} << 20;
// Every reply starts in a block of this size: one read's room and 32 KiB more, so a reply of up
// to 32 KiB with a Content-Length is received without growing it. Idle first blocks are kept
// for later calls (platform/reply_block_pool.h), at most this many: 768 KiB in all.
inline constexpr std::size_t kFirstReplyBlockBytes = kReceiveChunkBytes + (std::size_t{32} << 10);
inline constexpr std::size_t kFirstReplyBlockPoolSlots = 8;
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
// Memory a single parse (the parser and the document it builds) may hold: 128 bytes for
// every byte of the text, but never less than 64 MiB; past it the parse gives no document.
// Without entities a text costs what its nodes cost: records and replies 2 to 9 bytes of DOM
// a byte, the densest texts (an empty element and a character, over and over) 79 a byte of
// UTF-8 and 39 a byte of UTF-16 on a 64-bit host, so no text that expands nothing comes near
// the bound. Internal entities referenced over and over cost what they expand to, which the
// expansion limit (a count of references) leaves at thousands of times the text: one
// entity of 100 KB referenced 9,000 times took 6.9 GB. The document's heap blocks (kDomHeap*
// below, at most 512 KiB each) count whole when the document takes them.
inline constexpr std::uint64_t kParseMemoryFloorBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kParseMemoryPerInputByte = 128;
// And never more than a 32-bit host can give a tree beside the texts of the call it serves
// (the reply, its UTF-16 value, the written result): of its 2 GiB of address space, the tree
// may take 768 MiB, so a chart too large to hold ends as a failure of the call, not as the
// address space running out in the middle of it. A 64-bit host has no such ceiling.
inline constexpr std::uint64_t kParseMemoryCeilingBytes =
    sizeof(void*) == 4 ? std::uint64_t{768} << 20 : UINT64_MAX;
// Deepest nesting of elements a parse accepts; a deeper text gives no document. Records nest
// a few dozen levels; the DOM's walks recurse once per level.
inline constexpr unsigned kMaxElementDepth = 1000;

// Objects kept across calls. Each kind lives in its own process-wide pool of at most this many
// idle objects, shared by every thread under a lock; a call takes one or makes one, and gives
// it back unless the pool is full. The reply envelope's reader (a SAX2 reader with its
// handler) holds about 60 KB while idle; one that holds more than kPooledReaderMaxBytes
// after a call (its buffers grew on a large or deeply nested reply) is released instead, so
// a full pool holds at most 8 x 256 KiB. The stop sequence empties the pools first.
inline constexpr std::size_t kReplyReaderPoolSlots = 8;
inline constexpr std::size_t kPooledReaderMaxBytes = std::size_t{256} << 10;
// ICU converters (Linux): up to this many idle ones, of any code pages, a few KB each besides
// the code-page tables ICU shares among them. Opening one cost more than a small record's
// conversions.
inline constexpr std::size_t kConverterPoolSlots = 8;
// What a code page's converter is like (its kind, its longest character, whether it writes
// ASCII as itself) is found once for up to this many code-page names; a name past them is
// looked at on every conversion.
inline constexpr std::size_t kConverterTraitsSlots = 16;
// TLS sessions saved for resumption, one for each server (host and port); past this many the
// oldest is dropped. A ward's desktop talks to a handful of servers.
inline constexpr std::size_t kTlsSavedSessions = 64;
// The stop hooks (platform/library_start.h) the pools of objects kept across calls register.
inline constexpr std::size_t kMaxStopHooks = 6;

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
