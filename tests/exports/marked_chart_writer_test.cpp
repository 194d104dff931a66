// SPDX-License-Identifier: Apache-2.0
// The plain scanner and the one-pass chart writer against the tree's way they keep for the
// documents they leave (exports/marked_chart_tree.h): the same text for every day document they
// write, the same outcome where there is no document, and no tree asked for where a document
// needs none.
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "exports/composite_record.h"
#include "exports/marked_chart_tree.h"
#include "exports/marked_chart_writer.h"
#include "exports/plain_chart_writer.h"
#include "exports/temperature_chart.h"
#include "platform/settings.h"
#include "platform/wide_string.h"
#include "text/conversions.h"
#include "text/utf16_sink.h"

namespace emrclient::testing {
namespace {

using Outcome = MarkedChartOutcome;

constexpr char16_t kDeclaration[] =
    u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>";

WideString Repeat(const WideString& piece, std::size_t times) {
    WideString text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// For a failure's message: the text with every unit outside ASCII as \uXXXX.
std::string Shown(const WideString& text) {
    std::string shown;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            shown += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(unit));
            shown += escape;
        }
    }
    return shown;
}

struct Written {
    Outcome outcome;
    WideString text;
};

Written OnePass(const WideString& day) {
    Written written{Outcome::Written, WideString()};
    WideSink sink(written.text);
    written.outcome = WriteMarkedChartOnePass(day, sink);
    return written;
}

// The tree's text; nothing when it gives no document.
std::optional<WideString> ByTree(const WideString& day) {
    WideString text;
    WideSink sink(text);
    if (!WriteMarkedChartByTree(day, sink)) {
        return std::nullopt;
    }
    return text;
}

struct ChartCase {
    const char* name;
    WideString day;
    Outcome outcome;
    // Whether the plain scanner takes the document (it must, for these).
    bool plain;
};

// The plain scanner's chart; nothing when it gives up.
std::optional<WideString> Plain(const WideString& day) {
    WideString text;
    WideSink sink(text);
    if (!WritePlainMarkedChart(day, sink)) {
        return std::nullopt;
    }
    return text;
}

// Each case: the one pass decides as expected, and where it writes, it writes the tree's text.
void ExpectAsTheTree(const ChartCase& c) {
    const std::optional<WideString> plain = Plain(c.day);
    EXPECT_EQ(plain.has_value(), c.plain) << c.name;
    if (plain) {
        const std::optional<WideString> tree = ByTree(c.day);
        ASSERT_TRUE(tree) << c.name;
        EXPECT_EQ(*plain, *tree) << c.name;
    }
    const Written written = OnePass(c.day);
    ASSERT_EQ(written.outcome, c.outcome) << c.name;
    // What the tree gives for a document left to it is the tree's business alone.
    if (c.outcome == Outcome::NeedsTree) {
        return;
    }
    const std::optional<WideString> tree = ByTree(c.day);
    if (c.outcome == Outcome::NoDocument) {
        EXPECT_FALSE(tree) << c.name;
        return;
    }
    ASSERT_TRUE(tree) << c.name;
    EXPECT_EQ(written.text, *tree) << c.name;
}

const std::vector<ChartCase>& Cases() {
    static const std::vector<ChartCase> cases = {
        {"marks", u"<root><a>1</a><b><c/></b></root>", Outcome::Written, true},
        {"declaration", u"<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>", Outcome::Written, true},
        {"standalone", u"<?xml version=\"1.0\" standalone=\"yes\"?><r/>", Outcome::Written, true},
        {"standalone no", u"<?xml version=\"1.0\" standalone='no' ?>\n<r/>\n", Outcome::Written,
         true},
        {"xid replaced where it stands", u"<r a=\"1\" xid=\"old\" b=\"2\"><s xid=''/></r>",
         Outcome::Written, true},
        {"other names kept", u"<r XID=\"1\" xidx=\"2\" id=\"3\"/>", Outcome::Written, true},
        {"attribute escapes",
         u"<r a=\"&amp;&lt;&gt;&quot;&apos;\" b='\"' c=\"&#9;&#10;&#13;\" d=\"x\ty\nz\r\nw\"/>",
         Outcome::Written, true},
        {"text escapes", u"<r>&amp;&lt;&gt;&quot;&apos; \" ' &#13; &#9; a\r\nb\rc</r>",
         Outcome::Written, true},
        {"CDATA", u"<r>a<![CDATA[<&>]] ]>]]>b<![CDATA[]]></r>", Outcome::Written, false},
        {"comments and instructions",
         u"<!--before--><?pi  data ?><r><!-- in --><?empty?><a/><!--x--></r><!--after--><?end?>",
         Outcome::Written, false},
        {"roots in markup",
         u"<root><!-- <root> --><![CDATA[</root> <root/>]]><?pi <root a?><rootx/><root/></root>",
         Outcome::Written, false},
        {"white space", u"  \n<r>\n  <a> </a>\n\t</r>\n  ", Outcome::Written, true},
        {"wide and astral", u"<体温 值=\"三十六\">三十六 \U0001F600 &#x1F600;</体温>",
         Outcome::Written, false},
        {"empty element forms", u"<r><a></a><b/><c> </c></r>", Outcome::Written, true},
        {"references split text", u"<r>a&amp;b&#65;c<x/>d</r>", Outcome::Written, true},
        // Not well-formed: the tree built up to the first fatal error.
        {"empty", u"", Outcome::Written, false},
        {"declaration alone", u"<?xml version=\"1.0\"?>", Outcome::Written, false},
        {"comment alone", u"<!--c-->", Outcome::Written, false},
        {"open elements", u"<r a=\"1\"><b>text<c>", Outcome::Written, false},
        {"mismatched end", u"<r><a>1</b></r>", Outcome::Written, false},
        {"bad reference", u"<r><a>1&bogus;2</a></r>", Outcome::Written, false},
        {"bad attribute", u"<r><a x=1>t</a></r>", Outcome::Written, false},
        {"after the root", u"<r/>text<s/>", Outcome::Written, false},
        {"duplicate attribute", u"<r><a xid=\"1\" xid=\"2\"/></r>", Outcome::Written, false},
        {"bad character", u"<r>a\u0001b</r>", Outcome::Written, false},
        {"lone surrogate", WideString(u"<r>a") + char16_t(0xD800) + u"b</r>", Outcome::Written,
         false},
        // No document, either way.
        {"too deep", Repeat(u"<a>", settings::kMaxElementDepth + 1), Outcome::NoDocument, false},
        // Left to the tree.
        {"doctype", u"<!DOCTYPE r><r/>", Outcome::NeedsTree, false},
        {"internal subset", u"<!DOCTYPE r [<!ATTLIST r a CDATA 'd'>]><r/>", Outcome::NeedsTree,
         false},
        {"prefix", u"<p:r xmlns:p=\"u\"/>", Outcome::NeedsTree, false},
        {"default namespace", u"<r><a xmlns=\"u\"/></r>", Outcome::NeedsTree, false},
        {"prefixed attribute", u"<r xml:lang=\"zh\"/>", Outcome::NeedsTree, false},
        {"unbound prefix", u"<r><p:a/><b/></r>", Outcome::Written, false},
        // The scanner takes names with characters beyond the BMP; the tree's own check of
        // names refuses them and throws.
        {"instruction name the tree refuses", u"<?x\U00020000 d?><r/>", Outcome::NeedsTree, false},
        {"element name the tree refuses", u"<r><a\U00020000/></r>", Outcome::NeedsTree, false},
        {"attribute name the tree refuses", u"<r a\U00020000=\"1\"/>", Outcome::NeedsTree, false},
        {"XML 1.1", u"<?xml version=\"1.1\"?><r/>", Outcome::NeedsTree, false},
        {"unknown version", u"<?xml version=\"1.5\"?><r/>", Outcome::NeedsTree, false},
    };
    return cases;
}

TEST(MarkedChartWriter, WritesWhatTheTreeWrites) {
    for (const ChartCase& c : Cases()) {
        ExpectAsTheTree(c);
    }
}

// A part's text in the composite record, or what it threw.
template <typename Append>
std::string PartOrFailure(Append&& append) {
    WideString record;
    try {
        append(record);
    } catch (const std::exception& e) {
        return std::string("threw: ") + e.what();
    } catch (...) {
        return "threw";
    }
    return Shown(record);
}

// The composite record's parts written without a tree where they can be: the base record's and
// the chart's document elements as the tree's way writes them, the chart's from its own text
// parsed again.
TEST(MarkedChartWriter, CompositePartsAreTheTreesParts) {
    for (const ChartCase& c : Cases()) {
        const std::string base =
            PartOrFailure([&](WideString& record) { AppendBaseRecordPart(record, c.day); });
        const std::string baseByTree =
            PartOrFailure([&](WideString& record) { AppendPartByTree(record, c.day); });
        EXPECT_EQ(base, baseByTree) << c.name;
        const std::string chart = PartOrFailure([&](WideString& record) {
            AppendChartPart(record, TemperatureChart::OfDayRecord(c.day));
        });
        const std::string chartByTree = PartOrFailure([&](WideString& record) {
            AppendPartByTree(record, ByTree(c.day).value_or(WideString()));
        });
        EXPECT_EQ(chart, chartByTree) << c.name;
    }
}

// The depth limit counts as the tree's does: the last level it allows is written.
TEST(MarkedChartWriter, TheDeepestAllowedNestingIsWritten) {
    const std::size_t levels = settings::kMaxElementDepth;
    ExpectAsTheTree(
        {"at the limit", Repeat(u"<a>", levels) + Repeat(u"</a>", levels), Outcome::Written, true});
}

// Through the chart as the export writes it: the ANSI text is the tree's text encoded, and a
// document left to the tree is written the tree's way after all.
TEST(MarkedChartWriter, TheChartsAnsiTextIsTheTreesEncoded) {
    const WideString days[] = {
        u"<体温><a>三十六</a></体温>",
        u"<!DOCTYPE r><r><a/></r>",
        u"<r><a>",
        u"",
    };
    for (const WideString& day : days) {
        const std::optional<WideString> tree = ByTree(day);
        ASSERT_TRUE(tree) << Shown(day);
        EXPECT_EQ(TemperatureChart::OfDayRecord(day).WriteAnsi(), WideToAnsi(*tree)) << Shown(day);
        EXPECT_EQ(TemperatureChart::OfDayRecord(day).WriteUtf16(), *tree) << Shown(day);
    }
    EXPECT_EQ(TemperatureChart().WriteAnsi(), "");
    EXPECT_EQ(OnePass(u"<r/>").text, kDeclaration + WideString(u"<r xid=\"r\"/>"));
}

// The chart goes into the caller's buffer itself only when the plain scanner takes the whole
// day document, which is known before the first byte; any other leaves every byte of the buffer
// as it was, as a writer that gives up late (a comment or an error near the end, a nesting past
// the limit) would have written a part of a chart there already.
TEST(MarkedChartWriter, AChartGoesStraightIntoTheBufferOnlyWhereNothingCanStartItAgain) {
    const WideString deep = Repeat(u"<a>", settings::kMaxElementDepth + 1) +
                            Repeat(u"</a>", settings::kMaxElementDepth + 1);
    const struct {
        WideString day;
        bool straight;
    } cases[] = {
        {u"<体温 b=\"2\" a=\"1&amp;\"><t>三十六 &#x1F600; &lt;</t><e/></体温>", false},
        {u"<?xml version=\"1.0\" encoding=\"GBK\"?>\n<r b=\"2\" a=\"1&amp;\"><t>三十六 "
         u"\U0001F600 &lt;</t><e/>\r\n</r>",
         true},
        {Repeat(u"<r>", 1) + Repeat(u"<t xid=\"old\" n=\"1\">体温 36.5 ℃</t>", 5000) + u"</r>",
         true},
        {u"<r><a>36</a><!-- late --></r>", false},
        {u"<r><a>36</a><b></r>", false},
        {u"<!DOCTYPE r><r/>", false},
        {deep, false},
        {u"", false},
    };
    for (const auto& c : cases) {
        const TemperatureChart chart = TemperatureChart::OfDayRecord(c.day);
        const std::string ansi = chart.WriteAnsi();
        std::vector<char> buffer(ansi.size() + 64, '\x5A');
        EXPECT_EQ(chart.WriteAnsiInto(buffer.data()), c.straight) << Shown(c.day);
        const std::size_t written = c.straight ? ansi.size() + 1 : 0;
        if (c.straight) {
            EXPECT_EQ(std::string(buffer.data()), ansi) << Shown(c.day);
        }
        EXPECT_EQ(std::string(buffer.begin() + written, buffer.end()),
                  std::string(buffer.size() - written, '\x5A'))
            << Shown(c.day);
    }
    std::vector<char> buffer(8, '\x5A');
    EXPECT_FALSE(TemperatureChart().WriteAnsiInto(buffer.data()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(8, '\x5A'));
}

// The composite record likewise: straight into the buffer only when the plain scanner takes
// both parts, its bytes then those of its text encoded.
TEST(MarkedChartWriter, ACompositeRecordGoesStraightIntoTheBufferOnlyWhenBothPartsArePlain) {
    const WideString plainBase = u"<root><病历 n=\"1\">主诉 头痛</病历><root a=\"&lt;\"/></root>";
    const WideString asciiBase = u"<root><r n=\"1\">主诉 头痛</r><root a=\"&lt;\"/></root>";
    const WideString plainDay = u"<root><t xid=\"x\" b=\"2\">36.5 ℃</t><e/></root>";
    const struct {
        WideString base;
        std::optional<WideString> day;
        bool straight;
    } cases[] = {
        {asciiBase, plainDay, true},
        {plainBase, plainDay, false},
        {asciiBase, u"<root><!-- c --><t/></root>", false},
        {u"<root><!-- c --><t/></root>", plainDay, false},
        {asciiBase, u"<root><t></root>", false},
        {u"", plainDay, false},
        {asciiBase, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const CompositeRecord record = CompositeRecord::Of(
            c.base, c.day ? TemperatureChart::OfDayRecord(*c.day) : TemperatureChart());
        const std::string ansi = WideToAnsi(record.Text());
        std::vector<char> buffer(ansi.size() + 64, '\x5A');
        EXPECT_EQ(record.WriteAnsiInto(buffer.data()), c.straight) << Shown(c.base);
        const std::size_t written = c.straight ? ansi.size() + 1 : 0;
        if (c.straight) {
            EXPECT_EQ(std::string(buffer.data()), ansi) << Shown(c.base);
        }
        EXPECT_EQ(std::string(buffer.begin() + written, buffer.end()),
                  std::string(buffer.size() - written, '\x5A'))
            << Shown(c.base);
    }
}

}  // namespace
}  // namespace emrclient::testing
