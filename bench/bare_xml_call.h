// SPDX-License-Identifier: Apache-2.0
// The Xerces-C work every call of this client makes, done on the bare library: what a raw
// socket client must add before it compares with a whole call.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace emrclient::bench {

using BareParameters = std::vector<std::pair<std::u16string, std::u16string>>;

// A request document of the client's elements (envelope, body, method, one element per
// parameter), written as UTF-8 by a fresh DOMLSSerializer; gives the bytes written.
std::size_t BareWriteRequest(const std::u16string& method, const BareParameters& parameters);

// A fresh DOMLSParser with its default settings over the bytes, released after the parse;
// true when it gave a document with a document element. An encoding, when given, wins over
// detection.
bool BareParse(const void* bytes, std::size_t length, const char16_t* encoding = nullptr);

// BareParse over the envelope of an HTTP reply, as the client's reader cuts it; false when
// the reply holds no envelope.
bool BareParseReply(const std::string& reply);

}  // namespace emrclient::bench
