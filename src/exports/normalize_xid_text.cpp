// SPDX-License-Identifier: Apache-2.0
#include "exports/normalize_xid_text.h"

#include <array>

#include "text/replace_all.h"

namespace emrclient {

namespace {

// Holds bare pointers, which stay valid because the tables below fill them with string literals
// only. An empty replacement deletes the pattern.
template <typename Char>
struct Row {
    const Char* pattern;
    const Char* replacement;
};

// Applied in this order, each row to the result of the one before.
constexpr std::array<Row<char>, 17> kNarrowRows{{
    {"&lt;SUP&gt;", ""},
    {"&lt;/SUP&gt;", ""},
    {"&lt;SUB&gt;", ""},
    {"&lt;/SUB&gt;", ""},
    {"\xA3\xB0", "0"},
    {"\xA3\xB1", "1"},
    {"\xA3\xB2", "2"},
    {"\xA3\xB3", "3"},
    {"\xA3\xB4", "4"},
    {"\xA3\xB5", "5"},
    {"\xA3\xB6", "6"},
    {"\xA3\xB7", "7"},
    {"\xA3\xB8", "8"},
    {"\xA3\xB9", "9"},
    {"\xA3\xAD", "-"},
    {"\xA3\xBA", ":"},
    {"'", "\xA1\xAF"},
}};

// The same 17 replacements as kNarrowRows, in the same order, with UTF-16 patterns. A change to
// one table needs its twin in the other, or the two NormalizeXidText overloads give different
// results.
constexpr std::array<Row<char16_t>, 17> kWideRows{{
    {u"&lt;SUP&gt;", u""},
    {u"&lt;/SUP&gt;", u""},
    {u"&lt;SUB&gt;", u""},
    {u"&lt;/SUB&gt;", u""},
    {u"\uFF10", u"0"},
    {u"\uFF11", u"1"},
    {u"\uFF12", u"2"},
    {u"\uFF13", u"3"},
    {u"\uFF14", u"4"},
    {u"\uFF15", u"5"},
    {u"\uFF16", u"6"},
    {u"\uFF17", u"7"},
    {u"\uFF18", u"8"},
    {u"\uFF19", u"9"},
    {u"\uFF0D", u"-"},
    {u"\uFF1A", u":"},
    {u"'", u"\u2019"},
}};

template <typename String, typename Rows>
void Normalize(String& text, const Rows& rows) {
    // Tested before the rows run, so only a value that arrives as "/" is emptied;
    // "&lt;SUP&gt;/&lt;/SUP&gt;" loses its tags below and stays "/".
    if (text.size() == 1 && text[0] == '/') {
        text.clear();
    }
    for (const auto& row : rows) {
        ReplaceAll(text, String(row.pattern), String(row.replacement));
    }
}

// Only the tags go, the text between them stays: "H<SUB>2</SUB>O" becomes "H2O". Char cannot be
// deduced from a braced list, so the callers spell out both template arguments.
template <typename String, typename Char>
void RemoveTags(String& text, const std::array<const Char*, 4>& tags) {
    for (const Char* tag : tags) {
        ReplaceAll(text, String(tag), String());
    }
}

}  // namespace

void NormalizeXidText(std::string& text) {
    Normalize(text, kNarrowRows);
}
void NormalizeXidText(WideString& text) {
    Normalize(text, kWideRows);
}

// Takes the literal tags only; the escaped "&lt;SUP&gt;" forms are handled by the rows of
// NormalizeXidText.
void RemoveScriptTags(std::string& text) {
    RemoveTags<std::string, char>(text, {"<SUP>", "</SUP>", "<SUB>", "</SUB>"});
}
void RemoveScriptTags(WideString& text) {
    RemoveTags<WideString, char16_t>(text, {u"<SUP>", u"</SUP>", u"<SUB>", u"</SUB>"});
}

}  // namespace emrclient
