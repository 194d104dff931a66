// SPDX-License-Identifier: Apache-2.0
// The plain xid scanner against the one-pass reader and the DOM walk behind it: where it
// answers, the same answer as both; where the text is not plain, no answer at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "exports/plain_xid_reader.h"
#include "exports/xid_text_reader.h"
#include "exports/xid_tree_text.h"
#include "platform/code_page.h"
#include "platform/code_page_pieces.h"
#include "platform/settings.h"
#include "platform/wide_string.h"
#include "text/ansi_text_pieces.h"

namespace emrclient::testing {
namespace {

// Runs a table of small XML texts through the plain scanner and checks its answers against the
// readers behind it. The table feeds two tests: one compares the scanner with the one-pass chain
// and with the tree on the text as written, the other encodes each text, decodes it in pieces and
// expects the answer the scanner gives over the whole decoded text. A further test builds its own
// long text and measures how much of it was decoded. The helpers build nested or repeated markup,
// turn a thrown exception into an empty answer and print results for failure messages.
WideString Repeat(const WideString& piece, std::size_t times) {
    WideString text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// levels elements open inside one another, each closed again when closed is set.
WideString Nest(std::size_t levels, bool closed = true) {
    // With closed false the end tags are left out, so a case can put its own content at the
    // innermost level: Nest(2) is "<a><a></a></a>", Nest(2, false) is "<a><a>".
    return Repeat(u"<a>", levels) + (closed ? Repeat(u"</a>", levels) : WideString());
}

// Taken from the settings so that the depth cases move with the limit. It has to be at least 1, as
// the cases compute kLimit - 1 in an unsigned type.
constexpr std::size_t kLimit = settings::kMaxElementDepth;

// Only for failure messages. An empty optional prints as nothing without quotes, an empty text as
// "" (0 units), so the two can't be confused.
std::string Describe(const std::optional<WideString>& result) {
    if (!result) {
        return "nothing";
    }
    std::string narrow;
    // The cut at 80 units keeps the long cases readable; substr takes a shorter text as it is. The
    // full size is printed after it, so texts that differ only further on can still show a
    // difference in length.
    for (char16_t c : result->substr(0, 80)) {
        // Works on UTF-16 units, not characters: one beyond the BMP prints as two question marks.
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return "\"" + narrow + "\" (" + std::to_string(result->size()) + " units)";
}

// What the export makes of a search: an exception of the parser gives 0 as no document does.
template <typename Search>
std::optional<WideString> Answer(Search&& search) {
    try {
        return search();
    } catch (...) {
        // Without this an exception would leave the test body, and the cases after it in the table
        // would not be compared.
        return std::nullopt;
    }
}

// The chain behind the scanner: the one-pass reader, the tree where it asks for one.
std::optional<WideString> OnePassAnswer(const WideString& text, const WideString& value) {
    // The return type is spelled out because the branches return a text and std::nullopt, from
    // which no common type can be deduced. Both readers run inside the one Answer, so an exception
    // from either gives an empty result.
    return Answer([&]() -> std::optional<WideString> {
        XidReading reading = ReadXidTextOnePass(text, value);
        switch (reading.outcome) {
            case XidReading::Outcome::Text:
                return reading.text;
            case XidReading::Outcome::NoDocument:
                return std::nullopt;
            case XidReading::Outcome::NeedsTree:
                // Leaves only the switch and so reaches the tree search below; the other two
                // outcomes have returned by then.
                break;
        }
        return FindXidTextInTree(text, value);
    });
}

// Filled by position in the table, so the order of the fields matters.
struct PlainCase {
    const char* name;
    WideString text;
    WideString value;
    // Whether the scanner answers; when it does, the answer must be the other readers'.
    bool taken;
};

// Each piece is 19 units, 3800 in all, and has no xid, so a search for "5" passes over it. It must
// stay above kCases, which copies it while being initialized: within a file such objects are set
// up in order of definition.
const WideString kFiller = Repeat(u"<b k='v'>x<c/></b>\n", 200);

// No expected text is listed: for a taken case it comes from the other readers. Taken means that
// the scanner gave an answer, not that an element matched; "no match" is taken too. Depth counts
// the document element: after the match, r plus Nest(kLimit - 1) reaches exactly kLimit and
// passes, while one more level, even an empty element, is refused. Errors after the match don't
// matter, but nesting too deep there still does. Lone surrogates are appended as numbers because a
// literal can't name them.
const PlainCase kCases[] = {
    // Matches.
    {"match at the start", u"<r><t xid='5'>first</t>" + kFiller + u"</r>", u"5", true},
    {"match in the middle", u"<r>" + kFiller + u"<t xid='5'>mid</t>" + kFiller + u"</r>", u"5",
     true},
    {"match at the end", u"<r>" + kFiller + u"<t xid='5'>last</t></r>", u"5", true},
    {"document element matches", u"<r xid='5'>a<b>c</b>d</r>", u"5", true},
    {"first of two", u"<r><a xid='5'>s</a><b xid='5'>d</b></r>", u"5", true},
    {"outer of nested matches", u"<r><a xid='5'>o<b xid='5'>i</b>t</a></r>", u"5", true},
    {"deeper match before a shallower one", u"<r><a><b><c xid='5'>deep</c></b></a><d xid='5'/></r>",
     u"5", true},
    {"empty-element match", u"<r><t xid='5'/><u xid='5'>no</u></r>", u"5", true},
    {"empty match", u"<r><t xid='5'></t></r>", u"5", true},
    {"no match", u"<r><t xid='6'>12</t></r>\n", u"5", true},
    {"attribute with a space", u"<t xid='5 '>12</t>", u"5", true},
    {"empty value: first element without xid", u"<r xid='1'><t>v</t>w</r>", u"", true},
    {"empty value: the document element", u"<r><t xid='5'>12</t><u>zz</u></r>", u"", true},
    {"other attributes, both quotes, spaces around '='",
     u"<r a=\"1\" b = '2'><t  c='x\"y' xid = \"5\" d=\"'\">v</t></r>", u"5", true},
    // References, line ends and characters.
    {"references", u"<t xid='5'>&amp;&lt;&gt;&quot;&apos;&#x9519;&#66;&#x10000;&#X41;</t>", u"5",
     false},
    {"references taken", u"<t xid='5'>&amp;&lt;&gt;&quot;&apos;&#x9519;&#66;&#x1F600;&#xaB;</t>",
     u"5", true},
    {"line ends", u"<t xid='5'>a\r\nb\rc\n\r</t>", u"5", true},
    {"whitespace only", u"<r><t xid='5'>  \n\t </t></r>", u"5", true},
    {"']' and '>' alone", u"<r><t xid='5'>a]b]]c>d]>]</t></r>", u"5", true},
    {"characters beyond the BMP and the BMP's last", u"<t xid='5'>\U0001F600\uFFFD\uE000</t>", u"5",
     true},
    {"long content", u"<t xid='5'>a" + Repeat(u"\u9519", 1500) + u"</t>", u"5", true},
    {"xid by character reference", u"<r><t xid='&#53;'>v</t></r>", u"5", true},
    {"xid with an entity", u"<r><t xid='a&amp;b'>v</t></r>", u"a&b", true},
    {"xid with a tab reference", u"<r><t xid='a&#9;b'>v</t></r>", u"a\tb", true},
    {"xid with a literal tab, normalized", u"<r><t xid='a\tb'>v</t></r>", u"a b", true},
    {"xid with a literal tab never matches a tab", u"<r><t xid='a\tb'>v</t></r>", u"a\tb", true},
    {"xid with CR LF, one space", u"<r><t xid='a\r\nb'>v</t></r>", u"a b", true},
    {"xid with a character beyond the BMP", u"<r><t xid='\U0001F600'>v</t></r>", u"\U0001F600",
     true},
    // Declarations.
    {"declaration naming GBK", u"<?xml version='1.0' encoding='GBK'?>\n<t xid='5'>1</t>", u"5",
     true},
    {"declaration, standalone", u"<?xml version=\"1.0\" standalone=\"yes\" ?><t xid='5'>1</t>",
     u"5", true},
    {"version 1.1", u"<?xml version='1.1'?><r><t xid='5'>v</t></r>", u"5", false},
    {"version 1.5", u"<?xml version='1.5'?><r><t xid='5'>v</t></r>", u"5", false},
    {"another encoding", u"<?xml version='1.0' encoding='ISO-8859-1'?><t xid='5'>1</t>", u"5",
     false},
    {"declaration after white space", u" <?xml version='1.0'?><t xid='5'>1</t>", u"5", false},
    {"byte order mark", u"\uFEFF<t xid='5'>1</t>", u"5", false},
    // What the scanner leaves to the parser.
    {"comment", u"<r><!--c--><t xid='5'>v</t></r>", u"5", false},
    {"comment inside the match", u"<t xid='5'>a<!--c-->b</t>", u"5", false},
    {"processing instruction", u"<r><?p q?><t xid='5'>v</t></r>", u"5", false},
    {"CDATA", u"<t xid='5'>a<![CDATA[<b>&amp;]]>c</t>", u"5", false},
    {"bare doctype", u"<!DOCTYPE t><t xid='5'>x</t>", u"5", false},
    {"internal entity", u"<!DOCTYPE t [<!ENTITY e 'ok'>]><t xid='5'>&e;</t>", u"5", false},
    {"name outside ASCII", u"<r><\u540D xid='5'>v</\u540D></r>", u"5", false},
    {"prefixed element", u"<x:t xmlns:x='urn:x' xid='5'>p</x:t>", u"5", false},
    {"prefixed xid", u"<r><t p:xid='5'>no</t><u xid='5'>yes</u></r>", u"5", false},
    {"default namespace", u"<t xmlns='urn:d' xid='5'>d</t>", u"5", false},
    {"many attributes",
     u"<r><t a0='' a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9='' b0='' b1='' b2='' "
     u"b3='' b4='' b5='' xid='5'>v</t></r>",
     u"5", false},
    // Errors, before or inside the match.
    {"repeated attribute", u"<r><t xid='5' xid='6'>v</t></r>", u"5", false},
    {"'<' in an attribute value", u"<r><t a='<' xid='5'>v</t></r>", u"5", false},
    {"reference to an undeclared entity", u"<t xid='5'>[&e;]</t>", u"5", false},
    {"reference without ';'", u"<t xid='5'>[&amp]</t>", u"5", false},
    {"reference to a forbidden character", u"<t xid='5'>&#1;</t>", u"5", false},
    {"reference to a surrogate", u"<t xid='5'>&#xD800;</t>", u"5", false},
    {"reference past Unicode", u"<t xid='5'>&#x110000;</t>", u"5", false},
    {"\"]]>\" in text", u"<r><t xid='5'>a]]>b</t></r>", u"5", false},
    {"forbidden control character", u"<r><t xid='5'>a\u0001b</t></r>", u"5", false},
    {"U+FFFE", u"<r><t xid='5'>a\uFFFEb</t></r>", u"5", false},
    {"unpaired high surrogate", WideString(u"<r><t xid='5'>a") + char16_t(0xD800) + u"b</t></r>",
     u"5", false},
    {"unpaired low surrogate", WideString(u"<r><t xid='5'>a") + char16_t(0xDC00) + u"b</t></r>",
     u"5", false},
    {"unpaired surrogate in an attribute",
     WideString(u"<r><t a='") + char16_t(0xDBFF) + u"' xid='5'>v</t></r>", u"5", false},
    {"mismatched end tag", u"<r><t xid='5'>ab</u></r>", u"5", false},
    {"fatal error before the match", u"<r><a></b><t xid='5'>x</t></r>", u"5", false},
    {"cut inside the match", u"<r><t xid='5'>ab<c>d", u"5", false},
    {"text before the root", u"x<r><t xid='5'>v</t></r>", u"5", false},
    {"no match, text after the root", u"<r><t xid='6'>v</t></r>x", u"5", false},
    {"no match, second root", u"<r/><t xid='5'>x</t>", u"5", false},
    {"no match, cut off", u"<r><t xid='6'>v</t>", u"5", false},
    {"attribute without a value", u"<r><t xid>v</t></r>", u"5", false},
    {"attributes without space between", u"<r><t a='1'xid='5'>v</t></r>", u"5", false},
    {"empty text", u"", u"5", false},
    // A complete match settles the answer; what follows is not read.
    {"fatal error after the match", u"<r><t xid='5'>ab</t><</r>", u"5", true},
    {"cut after the match", u"<r><t xid='5'>ab</t><u>", u"5", true},
    {"comment after the match", u"<r><t xid='5'>ab</t><!--c--></r>", u"5", true},
    // The depth limit.
    {"as deep as allowed",
     Nest(kLimit - 1, false) + u"<t xid='5'>x</t>" + Repeat(u"</a>", kLimit - 1), u"5", true},
    {"too deep before the match", Nest(kLimit + 1) + u"<t xid='5'>x</t>", u"5", false},
    {"too deep around the match", Nest(kLimit, false) + u"<t xid='5'>x</t>", u"5", false},
    {"too deep after the match", u"<r><t xid='5'>x</t>" + Nest(kLimit) + u"</r>", u"5", false},
    {"too deep after the match, cut off", u"<r><t xid='5'>x</t>" + Nest(kLimit, false), u"5",
     false},
    {"as deep as allowed after the match", u"<r><t xid='5'>x</t>" + Nest(kLimit - 1) + u"</r>",
     u"5", true},
    {"an empty element one level too deep after the match",
     u"<r><t xid='5'>x</t>" + Nest(kLimit - 1, false) + u"<e/>" + Repeat(u"</a>", kLimit - 1) +
         u"</r>",
     u"5", false},
    {"too deep after a fatal error after the match",
     u"<r><t xid='5'>x</t></oops>" + Nest(kLimit + 1), u"5", false},
    {"many elements after the match, none deep",
     u"<r><t xid='5'>x</t>" + Repeat(u"<a/>", 5000) + Repeat(u"<a>y</a>", 5000) + u"</r>", u"5",
     true},
};

TEST(PlainXidReader, AnswersAsTheOnePassReaderAndTheTree) {
    for (const PlainCase& c : kCases) {
        const std::optional<WideString> plain = ReadPlainXidText(c.text, c.value);
        // EXPECT rather than ASSERT, so one failing case doesn't hide the rest.
        EXPECT_EQ(plain.has_value(), c.taken) << c.name << ": " << Describe(plain);
        // A refusal is not compared, since the readers behind may well answer there: a comment or
        // CDATA section is ordinary XML that the scanner merely leaves to them.
        if (!plain) {
            continue;
        }
        const std::optional<WideString> onePass = OnePassAnswer(c.text, c.value);
        // Asked directly, even where the one-pass reader needed no tree, so the answer is checked
        // against both.
        const std::optional<WideString> tree =
            Answer([&] { return FindXidTextInTree(c.text, c.value); });
        // The scanner's answer holds a text here, so an empty result from the other side counts as
        // a difference.
        EXPECT_EQ(plain, onePass) << c.name << ": " << Describe(plain) << ", the one-pass reader "
                                  << Describe(onePass);
        EXPECT_EQ(plain, tree) << c.name << ": " << Describe(plain) << ", the DOM gives "
                               << Describe(tree);
    }
}

// Over a text decoded in pieces, however short, the scanner answers as over the whole text.
TEST(PlainXidReader, InPiecesAnswersAsTheWhole) {
    for (const PlainCase& c : kCases) {
        for (const char* name : {"windows-936", "UTF-8"}) {
            const platform::CodePage cp{name};
            const std::string bytes = platform::EncodeAll(cp, c.text.data(), c.text.size());
            // The comparison starts from the decoded bytes, not from c.text, because encoding can
            // change the text: U+1F600, for one, has no form in code page 936.
            const WideString whole = platform::DecodeAll(cp, bytes.data(), bytes.size());
            // May be empty; the pieces must then give no answer either. The taken flag isn't used,
            // as it describes the text before encoding.
            const std::optional<WideString> expected = ReadPlainXidText(whole, c.value);
            // Pieces of one byte cut through every tag and every multi-byte character: U+9519
            // takes three bytes in UTF-8 and so spans three pieces.
            for (std::size_t piece :
                 {std::size_t{1}, std::size_t{5}, AnsiTextInPieces::kPieceBytes}) {
                // Made anew for each piece size, because the object keeps what it has decoded so
                // far.
                AnsiTextInPieces text(bytes, cp, platform::OpenMarkupPieceDecoder(cp), piece);
                EXPECT_EQ(ReadPlainXidText(text, c.value), expected)
                    << c.name << " in " << name << ", pieces of " << piece;
            }
        }
    }
}

// A match near the start ends the decoding there; the rest is only scanned in its bytes.
TEST(PlainXidReader, InPiecesDecodesNoFurtherThanTheMatch) {
    std::string filler;
    for (int i = 0; i < 20000; ++i) {
        // The two escaped bytes are one character in code page 936. The '<' after them ends the
        // second escape; a hex digit there would be read as part of it. Each line is 20 bytes,
        // 400,000 in all.
        filler += "<b k='v'>\xB4\xED<c/></b>\n";
    }
    // The filler nests only three levels deep, counting r, so the scan of the rest finds no depth
    // to refuse.
    const std::string bytes = "<r><t xid='5'>x</t>" + filler + "</r>";
    const platform::CodePage cp{"windows-936"};
    AnsiTextInPieces text(bytes, cp, platform::OpenMarkupPieceDecoder(cp));
    EXPECT_EQ(ReadPlainXidText(text, u"5"), WideString(u"x"));
    // Has to follow the read, which does the decoding. The size is in units and the bound in
    // bytes, which is fair as a unit takes at least one byte in this code page. Decoding
    // everything would give over 380,000 units.
    EXPECT_LE(text.decoded().size(), 2 * AnsiTextInPieces::kPieceBytes);
}

}  // namespace
}  // namespace emrclient::testing
