// SPDX-License-Identifier: Apache-2.0
// The day's marked chart written in one pass over the day document, without a tree: the bytes
// exports/marked_chart_tree.h writes, at a fraction of its time and memory.
//
// The parse is the tree's own (the same scanner, settings and bounds, through
// text/sax_buffer_reader.h), so every document is judged as the tree's parse judges it, and
// what that parse builds up to a first fatal error is what is written. The writer renders the
// events as the tree's serializer renders the nodes they make. A document it cannot render
// that way it leaves to the tree (NeedsTree), and then nothing it wrote counts:
//   - one with a DOCTYPE, or anything but comments, instructions and white space before its
//     root element (an internal subset can default attributes and declare entities, and the
//     serializer writes the DOCTYPE back);
//   - one with a name that has a prefix, or a namespace declaration (the serializer moves
//     and adds namespace declarations where the bindings say);
//   - one that declares XML 1.1 or a version the tree does not take;
//   - one the parser reports an error or a warning for that is not fatal;
//   - one with an element, attribute or instruction whose name the tree's own check of names
//     refuses (it is stricter than the scanner's for some characters outside ASCII).
#pragma once

#include <functional>

#include "exports/marked_chart_text.h"
#include "platform/wide_string.h"
#include "text/utf16_sink.h"

namespace emrclient {

enum class MarkedChartOutcome {
    // The chart went to out, and out was not finished.
    Written,
    // The parse gives no document: as the tree's, for a text that nests too deep or whose
    // parse would pass the memory bound (which this parse, holding no tree, rarely nears).
    NoDocument,
    // A document the list above leaves to the tree; some of the chart may have gone to out.
    NeedsTree,
};

// With the form of a part of the composite record, a document that gives no document element
// writes nothing.
MarkedChartOutcome WriteMarkedChartOnePass(const WideString& dayRecord, Utf16Sink& out,
                                           const chart_text::Form& form = chart_text::kChart);

// What form takes of text written without a tree: by the plain scanner
// (exports/plain_chart_writer.h) where it takes the text, else in one pass. restart is called
// whenever what went to out so far does not stand: before the one pass, and when the outcome is
// NoDocument or NeedsTree. Written leaves out unfinished.
MarkedChartOutcome WriteWithoutTree(const WideString& text, Utf16Sink& out,
                                    const chart_text::Form& form,
                                    const std::function<void()>& restart);

}  // namespace emrclient
