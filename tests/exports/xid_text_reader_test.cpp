// SPDX-License-Identifier: Apache-2.0
// The one-pass xid reader against the DOM walk it keeps for the texts it leaves to a tree
// (FindXidTextInTree, exports/xid_tree_text.h):
// the same answer for every text, and no tree asked for where the text needs none.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "exports/xid_text_reader.h"
#include "exports/xid_tree_text.h"
#include "platform/code_page.h"
#include "platform/code_page_pieces.h"
#include "platform/settings.h"
#include "platform/wide_string.h"
#include "text/ansi_text_pieces.h"

namespace emrclient::testing {
namespace {

using Outcome = XidReading::Outcome;

// Used to build long and deeply nested inputs; zero times gives an empty text, which the depth
// arithmetic in the cases may rely on.
WideString Repeat(const WideString& piece, std::size_t times) {
    WideString text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// levels elements open inside one another, each closed again when closed is set.
WideString Nest(std::size_t levels, bool closed = true) {
    // All opening tags come before the closing ones, so the depth peaks at levels. With closed
    // unset, whatever the caller appends lands inside: a <t> after Nest(kLimit, false) is at level
    // kLimit + 1.
    return Repeat(u"<a>", levels) + (closed ? Repeat(u"</a>", levels) : WideString());
}

// Taken from the settings so that the depth cases stay at the edge if the limit changes. The
// document element counts as a level: <r> around Nest(kLimit - 1) just fits, and <r> around
// Nest(kLimit) is one level too deep.
constexpr std::size_t kLimit = settings::kMaxElementDepth;

// Holds no expected text, because that comes from the DOM walk at run time; only the outcome is
// fixed by hand. The same cases are run again in encoded form by InPiecesAnswersAsTheWhole.
struct ReaderCase {
    const char* name;
    WideString text;
    WideString value;
    // Text or NoDocument where the one-pass reader answers by itself, NeedsTree where it hands
    // the text to the DOM walk.
    Outcome outcome;
};

// For failure messages only. An absent result reads differently from an empty one, which prints as
// "" (0 units).
std::string Describe(const std::optional<WideString>& result) {
    if (!result) {
        return "no document";
    }
    std::string narrow;
    // Shows the first 80 units with '?' for each one outside ASCII, while the count covers the
    // full text: the "long content" case prints an a, 79 question marks and 1501 units.
    for (char16_t c : result->substr(0, 80)) {
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return "\"" + narrow + "\" (" + std::to_string(result->size()) + " units)";
}

// Balanced markup of 19 units a piece, 3800 in all, with no xid attribute, so it moves a match
// away from the start or end without matching "5" or adding lasting depth. It must stay above
// kCases, whose initialization reads it.
const WideString kFiller = Repeat(u"<b k='v'>x<c/></b>\n", 200);

// Outcome::Text does not mean that an element matched: "no match" has it too, since the reader
// needs no tree to know that answer. Depth is judged past the match, so nesting beyond the limit
// later in the text turns a found match into NoDocument. A fatal error ends the parse first,
// though, so excess depth behind it no longer counts. An empty element takes a level as well: <r>,
// kLimit - 2 open <a> and <e/> make exactly kLimit.
const ReaderCase kCases[] = {
    {"match at the start", u"<r><t xid='5'>first</t>" + kFiller + u"</r>", u"5", Outcome::Text},
    {"match in the middle", u"<r>" + kFiller + u"<t xid='5'>mid</t>" + kFiller + u"</r>", u"5",
     Outcome::Text},
    {"match at the end", u"<r>" + kFiller + u"<t xid='5'>last</t></r>", u"5", Outcome::Text},
    {"document element matches", u"<r xid='5'>a<b>c</b>d</r>", u"5", Outcome::Text},
    {"first of two", u"<r><a xid='5'>s</a><b xid='5'>d</b></r>", u"5", Outcome::Text},
    {"outer of nested matches", u"<r><a xid='5'>o<b xid='5'>i</b>t</a></r>", u"5", Outcome::Text},
    {"deeper match before a shallower one", u"<r><a><b><c xid='5'>deep</c></b></a><d xid='5'/></r>",
     u"5", Outcome::Text},
    {"empty-element match", u"<r><t xid='5'/><u xid='5'>no</u></r>", u"5", Outcome::Text},
    {"empty match", u"<r><t xid='5'></t></r>", u"5", Outcome::Text},
    {"no match", u"<r><t xid='6'>12</t></r>", u"5", Outcome::Text},
    {"attribute with a space", u"<t xid='5 '>12</t>", u"5", Outcome::Text},
    {"empty value: first element without xid", u"<r xid='1'><t>v</t>w</r>", u"", Outcome::Text},
    {"empty value: the document element", u"<r><t xid='5'>12</t><u>zz</u></r>", u"", Outcome::Text},
    {"CDATA", u"<t xid='5'>a<![CDATA[<b>&amp;]]>c</t>", u"5", Outcome::Text},
    {"comments and instructions left out", u"<t xid='5'>a<!--c--><?p q?>b</t>", u"5",
     Outcome::Text},
    {"references", u"<t xid='5'>&amp;&lt;&gt;&quot;&apos;&#x9519;&#66;&#x10000;</t>", u"5",
     Outcome::Text},
    {"line ends", u"<t xid='5'>a\r\nb\rc\n</t>", u"5", Outcome::Text},
    {"whitespace only", u"<r><t xid='5'>  \n\t </t></r>", u"5", Outcome::Text},
    {"long content", u"<t xid='5'>a" + Repeat(u"\u9519", 1500) + u"</t>", u"5", Outcome::Text},
    {"xid by character reference", u"<r><t xid='&#53;'>v</t></r>", u"5", Outcome::Text},
    {"xid with an entity", u"<r><t xid='a&amp;b'>v</t></r>", u"a&b", Outcome::Text},
    {"xid with a tab reference", u"<r><t xid='a&#9;b'>v</t></r>", u"a\tb", Outcome::Text},
    {"xid with a literal tab, normalized", u"<r><t xid='a\tb'>v</t></r>", u"a b", Outcome::Text},
    {"xid with a literal tab never matches a tab", u"<r><t xid='a\tb'>v</t></r>", u"a\tb",
     Outcome::Text},
    {"prefixed xid is another attribute",
     u"<r xmlns:x='urn:x'><t x:xid='5'>no</t><u xid='5'>yes</u></r>", u"5", Outcome::Text},
    {"default namespace", u"<t xmlns='urn:d' xid='5'>d</t>", u"5", Outcome::Text},
    {"prefixed element", u"<x:t xmlns:x='urn:x' xid='5'>p</x:t>", u"5", Outcome::Text},
    {"unbound attribute prefix", u"<r><t p:xid='5'>no</t><u xid='5'>yes</u></r>", u"5",
     Outcome::Text},
    {"unbound element prefix", u"<r><p:t xid='5'>v</p:t></r>", u"5", Outcome::Text},
    // Fatal in the document element's start tag: no document element.
    {"prefix undeclared", u"<r xmlns:p=''><t xid='5'>v</t></r>", u"5", Outcome::NoDocument},
    {"xmlns as an element prefix", u"<r><xmlns:t xid='5'>v</xmlns:t></r>", u"5", Outcome::Text},
    {"xml prefix bound elsewhere", u"<r xmlns:xml='urn:o'><t xid='5'>v</t></r>", u"5",
     Outcome::NoDocument},
    {"xmlns prefix declared", u"<r xmlns:xmlns='urn:o'><t xid='5'>v</t></r>", u"5",
     Outcome::NoDocument},
    {"default namespace bound to the xmlns name",
     u"<r xmlns='http://www.w3.org/2000/xmlns/'><t xid='5'>v</t></r>", u"5", Outcome::NoDocument},
    {"two colons in a name", u"<r><a:b:c xid='5'>v</a:b:c></r>", u"5", Outcome::Text},
    {"colon first in an attribute name", u"<r><t :xid='5' xid='5'>v</t></r>", u"5", Outcome::Text},
    {"same expanded attribute name twice",
     u"<r xmlns:p='urn:u' xmlns:q='urn:u'><t p:a='1' q:a='2' xid='5'>v</t></r>", u"5",
     Outcome::Text},
    {"declaration naming another encoding", u"<?xml version='1.0' encoding='GBK'?><t xid='5'>1</t>",
     u"5", Outcome::Text},
    {"version 1.1", u"<?xml version='1.1'?><r><t xid='5'>v</t></r>", u"5", Outcome::Text},
    // The scanner reads 1.x as 1.0; the DOM document fails it.
    {"version 1.5", u"<?xml version='1.5'?><r><t xid='5'>v</t></r>", u"5", Outcome::NeedsTree},
    {"bare doctype", u"<!DOCTYPE t><t xid='5'>x</t>", u"5", Outcome::Text},
    // No document element.
    {"empty text", u"", u"5", Outcome::NoDocument},
    {"declaration only", u"<?xml version='1.0'?>", u"5", Outcome::NoDocument},
    {"not XML", u"just text", u"5", Outcome::NoDocument},
    {"cut inside the first start tag", u"<t xid='5'", u"5", Outcome::NoDocument},
    // A fatal error leaves the tree built up to it.
    {"fatal error before the match", u"<r><a></b><t xid='5'>x</t></r>", u"5", Outcome::Text},
    {"fatal error inside the match", u"<r><t xid='5'>ab<c>d</t></r>", u"5", Outcome::Text},
    {"cut inside the match", u"<r><t xid='5'>ab<c>d", u"5", Outcome::Text},
    {"fatal error after the match", u"<r><t xid='5'>ab</t><</r>", u"5", Outcome::Text},
    {"cut after the match", u"<r><t xid='5'>ab</t><u>", u"5", Outcome::Text},
    {"match after the document element", u"<r/><t xid='5'>x</t>", u"5", Outcome::Text},
    {"reference to an undeclared entity", u"<t xid='5'>[&e;]</t>", u"5", Outcome::Text},
    // The depth limit.
    {"too deep before the match", Nest(kLimit + 1) + u"<t xid='5'>x</t>", u"5",
     Outcome::NoDocument},
    {"too deep around the match", Nest(kLimit, false) + u"<t xid='5'>x</t>", u"5",
     Outcome::NoDocument},
    {"too deep after the match", u"<r><t xid='5'>x</t>" + Nest(kLimit) + u"</r>", u"5",
     Outcome::NoDocument},
    {"too deep after the match, cut off", u"<r><t xid='5'>x</t>" + Nest(kLimit, false), u"5",
     Outcome::NoDocument},
    {"as deep as allowed after the match", u"<r><t xid='5'>x</t>" + Nest(kLimit - 1) + u"</r>",
     u"5", Outcome::Text},
    {"an empty element at the deepest level allowed",
     u"<r><t xid='5'>x</t>" + Nest(kLimit - 2, false) + u"<e/>" + Repeat(u"</a>", kLimit - 2) +
         u"</r>",
     u"5", Outcome::Text},
    {"an empty element one level too deep",
     u"<r><t xid='5'>x</t>" + Nest(kLimit - 1, false) + u"<e/>" + Repeat(u"</a>", kLimit - 1) +
         u"</r>",
     u"5", Outcome::NoDocument},
    {"deep only inside a comment after the match",
     u"<r><t xid='5'>x</t><!--" + Nest(kLimit) + u"--></r>", u"5", Outcome::Text},
    {"deep only inside CDATA after the match",
     u"<r><t xid='5'>x</t><![CDATA[" + Nest(kLimit + 5) + u"]]></r>", u"5", Outcome::Text},
    {"quoted '>' and '/>' in tags after the match",
     u"<r><t xid='5'>x</t>" + Repeat(u"<a b='/>' c=\">\">", kLimit) + u"</r>", u"5",
     Outcome::NoDocument},
    {"too deep after a fatal error after the match",
     u"<r><t xid='5'>x</t></oops>" + Nest(kLimit + 1), u"5", Outcome::Text},
    {"too deep inside a later match",
     u"<r><t xid='5'>x</t><u xid='5'>" + Nest(kLimit) + u"</u></r>", u"5", Outcome::NoDocument},
    {"many elements after the match, none deep",
     u"<r><t xid='5'>x</t>" + Repeat(u"<a/>", 5000) + Repeat(u"<a>y</a>", 5000) + u"</r>", u"5",
     Outcome::Text},
    // Texts with a DTD go to the tree.
    {"internal entity", u"<!DOCTYPE t [<!ENTITY e 'ok'>]><t xid='5'>&e;</t>", u"5",
     Outcome::NeedsTree},
    {"elements an entity brings in",
     u"<!DOCTYPE r [<!ENTITY e \"<x xid='5'>in</x>\">]><r>&e;<y xid='5'>out</y></r>", u"5",
     Outcome::NeedsTree},
    {"default attribute", u"<!DOCTYPE r [<!ATTLIST t xid CDATA '5'>]><r><t>d</t></r>", u"5",
     Outcome::NeedsTree},
    {"external subset", u"<!DOCTYPE t SYSTEM 'file:///nonexistent.dtd'><t xid='5'>x</t>", u"5",
     Outcome::NeedsTree},
};

// What the export makes of a search: an exception of the parser gives 0 as no document does.
template <typename Search>
std::optional<WideString> Answer(Search&& search) {
    // Both sides of a comparison go through here when they use the DOM walk, so a throw counts as
    // equal to an absent document.
    try {
        return search();
    } catch (...) {
        return std::nullopt;
    }
}

// Two checks per case: the outcome against the table, which shows whether a tree was asked for,
// and the answer against the DOM walk.
TEST(XidTextReader, AnswersAsTheDomWalk) {
    for (const ReaderCase& c : kCases) {
        // Computed before the reader runs so that a wrong outcome can be reported together with
        // the DOM's answer.
        const std::optional<WideString> reference =
            Answer([&] { return FindXidTextInTree(c.text, c.value); });
        const XidReading reading = ReadXidTextOnePass(c.text, c.value);
        EXPECT_EQ(reading.outcome, c.outcome)
            << c.name << "; the DOM gives " << Describe(reference);
        std::optional<WideString> answer;
        // Does what a caller of the reader has to do: take the text, report no document, or walk
        // the tree itself.
        switch (reading.outcome) {
            case Outcome::Text:
                answer = reading.text;
                break;
            case Outcome::NoDocument:
                break;
            case Outcome::NeedsTree:
                // The same call as the reference, so for these cases it is the outcome check above
                // that tests the reader.
                answer = Answer([&] { return FindXidTextInTree(c.text, c.value); });
                break;
        }
        // Compares optionals, so no document and an empty text are different answers.
        EXPECT_EQ(answer, reference)
            << c.name << ": " << Describe(answer) << ", the DOM gives " << Describe(reference);
    }
}

// The reader over a text decoded in pieces, against the DOM walk over the whole decoded text
// and against the reader over that whole text: the same answer and the same outcome.
void ExpectPiecesAnswerAsTheWhole(const std::string& bytes, const char* codePage,
                                  const WideString& value, std::size_t pieceBytes,
                                  const std::string& name) {
    const platform::CodePage cp{codePage};
    // Decoded in one go from the same bytes, as the yardstick for the reading in pieces.
    const WideString whole = platform::DecodeAll(cp, bytes.data(), bytes.size());
    // Constructed directly instead of through Open, so that the test can choose the piece size.
    AnsiTextInPieces text(bytes, cp, platform::OpenMarkupPieceDecoder(cp), pieceBytes);
    const XidReading reading = ReadXidTextOnePass(text, value);
    const XidReading wholeReading = ReadXidTextOnePass(whole, value);
    EXPECT_EQ(reading.outcome, wholeReading.outcome) << name << " in " << codePage;
    std::optional<WideString> answer;
    // NoDocument takes neither branch and leaves the answer absent, as the DOM walk must then do
    // too.
    if (reading.outcome == Outcome::Text) {
        answer = reading.text;
    } else if (reading.outcome == Outcome::NeedsTree) {
        // Whole() is asked of the object the reader has already read from, so this also checks
        // that a partly read text can still deliver all of itself for the tree.
        answer = Answer([&] { return FindXidTextInTree(text.Whole(), value); });
    }
    const std::optional<WideString> reference =
        Answer([&] { return FindXidTextInTree(whole, value); });
    EXPECT_EQ(answer, reference) << name << " in " << codePage << ", pieces of " << pieceBytes
                                 << ": " << Describe(answer) << ", the DOM gives "
                                 << Describe(reference);
}

// A double-byte, a variable-length and a single-byte encoding, so characters are cut by pieces in
// different ways or, in windows-1252, not at all.
const char* const kPieceCodePages[] = {"windows-936", "UTF-8", "windows-1252"};

TEST(XidTextReader, InPiecesAnswersAsTheWhole) {
    for (const ReaderCase& c : kCases) {
        for (const char* name : kPieceCodePages) {
            const platform::CodePage cp{name};
            // Encoding can lose characters: windows-1252 has no U+9519. That does no harm here,
            // since the whole text is decoded from these same bytes, but it is why results are
            // compared with the whole reading and not with the table's outcome.
            const std::string bytes = platform::EncodeAll(cp, c.text.data(), c.text.size());
            // Five bytes are fewer than the 11 of <t xid='5'>, so every such tag spans pieces; the
            // class's own size is the other extreme. The explicit std::size_t gives the list a
            // single element type, which its deduction needs.
            for (std::size_t piece : {std::size_t{5}, AnsiTextInPieces::kPieceBytes}) {
                ExpectPiecesAnswerAsTheWhole(bytes, name, c.value, piece, c.name);
            }
        }
    }
}

// The counterpart of Repeat for encoded bytes, needed because these cases are written directly in
// code page 936.
std::string RepeatBytes(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// What reading in pieces could get wrong, in code page 936's own bytes ("\xB4\xED" is one
// character; "\xB0]" is one character whose second byte is ']').
TEST(XidTextReader, InPiecesAtPieceBoundaries) {
    // 20 bytes a piece, 24000 in all, with a two-byte character in each, so boundaries can fall
    // inside tags, values and characters.
    const std::string filler = RepeatBytes("<b k='v'>\xB4\xED<c/></b>\n", 1200);
    // Exactly kLimit levels by itself, so inside <r> it goes one level over the limit wherever it
    // is read as markup.
    const std::string deep = RepeatBytes("<a>", kLimit) + RepeatBytes("</a>", kLimit);
    // The cases carry no expected result; it comes from reading the same bytes whole. The CDATA
    // pair differs in one byte. In "\xB0]]>" the first ']' belongs to the character, only "]>"
    // remains, and the section runs on over deep to the later "]]>". After "\xB0\xA1" the same
    // "]]>" closes the section, so deep counts as elements.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"match straddling a piece boundary",
         "<r>" + filler + "<t xid='5'>" + RepeatBytes("\xB4\xED", 9000) + "</t>" + filler + "</r>"},
        {"odd run of characters cut by pieces",
         "<r><t xid='5'>x" + RepeatBytes("\xB4\xED", 20000) + "</t></r>"},
        {"too deep after the match, in a later piece",
         "<r><t xid='5'>x</t>" + filler + deep + "</r>"},
        {"too deep after the match, CDATA not ended by a second byte",
         "<r><t xid='5'>x</t><![CDATA[\xB0]]>" + deep + "]]></r>"},
        {"too deep after the match, CDATA ended after a character",
         "<r><t xid='5'>x</t><![CDATA[\xB0\xA1]]>" + deep + "</r>"},
        {"second byte ']' before the match's end", "<r><t xid='5'>\xB0]</t>" + deep + "</r>"},
        {"cut lead byte before markup", "<r><t xid='5'>\xB0</t>\xB0<u/></r>"},
        {"match in a later piece", "<r>" + filler + "<t xid='5'>late</t></r>"},
        {"no match, DTD after a long text",
         "<!DOCTYPE r [<!ENTITY e 'x'>]><r>" + filler + "&e;</r>"},
    };
    for (const auto& c : cases) {
        // One byte cuts every two-byte character. 4097 is odd and no multiple of the filler's 20
        // bytes, so its boundaries drift: in the "odd run" case characters start at byte 15, which
        // puts byte 4097 at the start of a character and byte 8194 in the middle of one.
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{4097}, AnsiTextInPieces::kPieceBytes}) {
            ExpectPiecesAnswerAsTheWhole(c.bytes, "windows-936", u"5", piece, c.name);
        }
    }
}

// A match near the start ends the decoding there; the rest is only scanned in its bytes.
TEST(XidTextReader, InPiecesDecodesNoFurtherThanTheMatch) {
    // The match is complete after 19 bytes, with 400000 bytes of filler behind it.
    const std::string bytes =
        "<r><t xid='5'>x</t>" + RepeatBytes("<b k='v'>\xB4\xED<c/></b>\n", 20000) + "</r>";
    const platform::CodePage cp{"windows-936"};
    AnsiTextInPieces text(bytes, cp, platform::OpenMarkupPieceDecoder(cp));
    const XidReading reading = ReadXidTextOnePass(text, u"5");
    EXPECT_EQ(reading.outcome, Outcome::Text);
    EXPECT_EQ(reading.text, u"x");
    // Bounds the work rather than the answer: a second piece is allowed for reading ahead, but the
    // decoded text must not grow with the length of the filler. Code page 936 gives at most one
    // unit per byte, so units can be measured against piece bytes.
    EXPECT_LE(text.decoded().size(), 2 * AnsiTextInPieces::kPieceBytes);
}

// Code pages that do not qualify keep the whole conversion.
TEST(XidTextReader, CodePagesThatKeepTheWholeConversion) {
    // In several of these a byte cannot be read as markup by itself: UTF-16LE spends two bytes on
    // '<', ibm-037 puts it at a different value than ASCII, and ISO-2022-JP changes the meaning of
    // bytes with escape sequences.
    for (const char* name : {"gb18030", "ISO-2022-JP", "UTF-16LE", "ibm-037", "windows-932"}) {
        // A null result is how Open declines a code page, so its callers must check for it before
        // reading.
        EXPECT_EQ(AnsiTextInPieces::Open("<t xid='5'>x</t>", platform::CodePage{name}), nullptr)
            << name;
    }
}

}  // namespace
}  // namespace emrclient::testing
