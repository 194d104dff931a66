// SPDX-License-Identifier: Apache-2.0
// Record-like XML documents for the benchmarks: code page 936 bytes, Chinese text, many
// elements carrying xid attributes, and many spaces (indentation and spaced text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emrclient::bench {

struct GeneratedDocument {
    // The whole document, an XML declaration naming GBK first; no zero byte inside.
    std::string text;
    // The xid value of the last element that carries one, so a search for it scans nearly the
    // whole text.
    std::string lastXid;
    // The xid value of the first element that carries one and holds text, near the start of
    // the text, so a search for it may stop after a few hundred bytes.
    std::string firstTextXid;
    // How many elements carry an xid attribute.
    std::size_t xidCount = 0;
};

// A well-formed document of at least targetBytes bytes (and at most one section more); the
// same generator start gives the same bytes.
GeneratedDocument GenerateRecordDocument(std::size_t targetBytes,
                                         std::uint32_t generatorStart = 936);

// The document of that size for the default generator start, made once per process.
const GeneratedDocument& CachedRecordDocument(std::size_t targetBytes);

// Lines of readings ("<item n=\"0\">36.5 80 120/80</item>"), exactly bytes long (the last line
// cut): a large reply's body, whose bytes the receive benchmarks count rather than parse.
std::string ReadingLines(std::size_t bytes);

}  // namespace emrclient::bench
