// SPDX-License-Identifier: Apache-2.0
// Record documents as a record service returns them: UTF-8 XML text with Chinese content,
// generated from a fixed generator start so every run measures the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace emrclient::bench {

inline constexpr std::uint32_t kRecordGeneratorStart = 20240301;

struct RecordDocument {
    std::string text;
    std::size_t elements = 0;
};

// The answer of "GetEntireRecord": patient data with an "intime" element and a short week
// overview, a few KiB.
RecordDocument EntireRecordDocument(std::uint32_t generatorStart = kRecordGeneratorStart);

// The answer of "GetDayRecord": a temperature chart of at least targetBytes bytes (and at most
// one day more), days of nested measurement records; about 100,000 elements at 8 MiB.
RecordDocument TemperatureChartDocument(std::size_t targetBytes,
                                        std::uint32_t generatorStart = kRecordGeneratorStart);

// The answer of "GetXml": a base record (course notes) of at least targetBytes bytes, sections
// of long paragraphs and a nested element named root.
RecordDocument BaseRecordDocument(std::size_t targetBytes,
                                  std::uint32_t generatorStart = kRecordGeneratorStart);

}  // namespace emrclient::bench
