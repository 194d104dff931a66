// SPDX-License-Identifier: Apache-2.0
// The marked chart of a plain day document, written by a scanner of its own at little more
// than the cost of reading the text once: the bytes exports/marked_chart_writer.h writes.
//
// It takes only documents Xerces-C reads whole without a word of complaint and that the
// chart's writers render alike: an optional XML declaration of version 1.0 (encoding, if named,
// one of UTF-8, UTF-16, GBK, GB2312 and GB18030), one root element with ASCII names without a
// prefix, attributes, character data, the five predefined references and character references,
// white space around the root, and nesting within settings::kMaxElementDepth. Anything else
// (a comment, an instruction, CDATA, a DOCTYPE, a namespace declaration, a name outside ASCII,
// any error, more than kMaxAttributes attributes in one tag) makes it give up, and the one-pass
// writer then writes the chart. Giving up is never an answer about the document.
#pragma once

#include <cstddef>
#include <string_view>

#include "exports/marked_chart_text.h"
#include "text/utf16_sink.h"

namespace emrclient {

// True when the chart of dayRecord (or, with another form, what that form takes of a document)
// went to out whole, out not finished; false when the scanner gave up, some of it perhaps
// written.
bool WritePlainMarkedChart(std::u16string_view dayRecord, Utf16Sink& out,
                           const chart_text::Form& form = chart_text::kChart);

// Whether WritePlainMarkedChart takes dayRecord whole, found by a scan that writes nothing: a
// writer whose output cannot be taken back (the caller's buffer) starts only once this holds.
bool PlainMarkedChartTakes(std::u16string_view dayRecord,
                           const chart_text::Form& form = chart_text::kChart);

}  // namespace emrclient
