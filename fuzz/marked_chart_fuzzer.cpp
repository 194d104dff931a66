// SPDX-License-Identifier: Apache-2.0
// The plain scanner and the one-pass chart writer against the tree's way they keep for the
// documents they leave (exports/marked_chart_tree.h), on arbitrary day documents: where either
// writes a chart it is the tree's text unit for unit, and where the one pass finds no document
// the tree finds none; and the composite record's parts made of it, as base record and as day
// document, are the tree's; and what goes straight into the caller's buffer is the text the
// record gives.
// The input's bytes are read as UTF-8, as a reply's are.
#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "exports/composite_record.h"
#include "exports/marked_chart_tree.h"
#include "exports/marked_chart_writer.h"
#include "exports/plain_chart_writer.h"
#include "nesting_runs.h"
#include "platform/code_page.h"
#include "text/conversions.h"
#include "text/utf16_sink.h"

namespace {

using emrclient::MarkedChartOutcome;
using emrclient::WideString;

// The tree's chart; nothing when it gives no document or throws, as the export then fails or
// gives the empty chart.
std::optional<WideString> ByTree(const WideString& day) {
    WideString text;
    emrclient::WideSink sink(text);
    try {
        if (emrclient::WriteMarkedChartByTree(day, sink)) {
            return text;
        }
    } catch (...) {
    }
    return std::nullopt;
}

// The first unit where two texts differ, for a report.
std::size_t FirstDifference(const WideString& one, const WideString& other) {
    std::size_t at = 0;
    while (at < one.size() && at < other.size() && one[at] == other[at]) {
        ++at;
    }
    return at;
}

// A part's text in the composite record; nothing when appending it threw.
template <typename Append>
std::optional<WideString> Part(Append&& append) {
    WideString record;
    try {
        append(record);
    } catch (...) {
        return std::nullopt;
    }
    return record;
}

// The composite record's parts of the input, as base record and as day document, against the
// tree's way with each.
void CheckCompositeParts(const WideString& text) {
    const auto base =
        Part([&](WideString& record) { emrclient::AppendBaseRecordPart(record, text); });
    const auto baseByTree =
        Part([&](WideString& record) { emrclient::AppendPartByTree(record, text); });
    if (base != baseByTree) {
        std::fprintf(stderr, "composite record: the base record part differs from the tree's\n");
        std::abort();
    }
    const auto chart = Part([&](WideString& record) {
        emrclient::AppendChartPart(record, emrclient::TemperatureChart::OfDayRecord(text));
    });
    // The chart's text the tree's way, parsed again; a throw of either is the part's.
    const auto chartPartByTree = Part([&](WideString& record) {
        WideString chartText;
        emrclient::WideSink sink(chartText);
        if (emrclient::WriteMarkedChartByTree(text, sink)) {
            emrclient::AppendPartByTree(record, chartText);
        }
    });
    if (chart != chartPartByTree) {
        std::fprintf(stderr, "composite record: the chart part differs from the tree's\n");
        std::abort();
    }
}

// What the scan that writes nothing says decides whether the chart goes straight into the
// caller's buffer: it must say what the writing scan does, and what goes straight into a buffer
// of exactly the text's size must be the text. The composite record of the input as both parts
// likewise.
void CheckStraightWriting(const WideString& day, bool plainTook) {
    if (emrclient::PlainMarkedChartTakes(day) != plainTook) {
        std::fprintf(stderr, "marked chart: the scan that writes nothing says %d, the writer %d\n",
                     int(!plainTook), int(plainTook));
        std::abort();
    }
    const auto chart = emrclient::TemperatureChart::OfDayRecord(day);
    std::string ansi;
    try {
        ansi = chart.WriteAnsi();
    } catch (...) {
        // The export fails: the plain scanner, which the check above holds to the writer's
        // word, took nothing the tree cannot write.
        return;
    }
    std::string buffer(ansi.size() + 1, '\x5A');
    if (chart.WriteAnsiInto(buffer.data()) && buffer != ansi + '\0') {
        std::fprintf(stderr, "marked chart: the chart written straight differs\n");
        std::abort();
    }
    const auto record = emrclient::CompositeRecord::Of(day, chart);
    std::optional<std::string> text;
    try {
        text = emrclient::WideToAnsi(record.Text());
    } catch (...) {
    }
    if (!text) {
        return;
    }
    buffer.assign(text->size() + 1, '\x5A');
    if (record.WriteAnsiInto(buffer.data()) && buffer != *text + '\0') {
        std::fprintf(stderr, "composite record: the record written straight differs\n");
        std::abort();
    }
}

}  // namespace

// The fuzzer links the library's objects without its load hook, so it starts Xerces-C itself,
// once for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = ExpandNesting(std::string(reinterpret_cast<const char*>(data), size));
    const WideString day = emrclient::platform::DecodeAll(emrclient::platform::CodePage{"UTF-8"},
                                                          bytes.data(), bytes.size());
    WideString plain;
    emrclient::WideSink plainSink(plain);
    const bool plainTook = emrclient::WritePlainMarkedChart(day, plainSink);
    CheckStraightWriting(day, plainTook);
    if (plainTook) {
        const std::optional<WideString> treeText = ByTree(day);
        if (!treeText || *treeText != plain) {
            std::fprintf(stderr,
                         "marked chart: the plain scanner wrote %zu units, the tree %s; first "
                         "difference at unit %zu\n",
                         plain.size(),
                         treeText ? std::to_string(treeText->size()).c_str() : "nothing",
                         treeText ? FirstDifference(plain, *treeText) : 0);
            std::abort();
        }
    }
    WideString onePass;
    emrclient::WideSink sink(onePass);
    const MarkedChartOutcome outcome = emrclient::WriteMarkedChartOnePass(day, sink);
    const std::optional<WideString> tree = ByTree(day);
    CheckCompositeParts(day);
    if (outcome == MarkedChartOutcome::NeedsTree) {
        return 0;
    }
    if (outcome == MarkedChartOutcome::NoDocument) {
        if (tree) {
            std::fprintf(stderr, "marked chart: no document in one pass, %zu units by the tree\n",
                         tree->size());
            std::abort();
        }
        return 0;
    }
    if (!tree || *tree != onePass) {
        std::fprintf(stderr,
                     "marked chart: one pass wrote %zu units, the tree %s; first difference at "
                     "unit %zu\n",
                     onePass.size(), tree ? std::to_string(tree->size()).c_str() : "nothing",
                     tree ? FirstDifference(onePass, *tree) : 0);
        std::abort();
    }
    return 0;
}
