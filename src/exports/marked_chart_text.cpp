// SPDX-License-Identifier: Apache-2.0
#include "exports/marked_chart_text.h"

#include <algorithm>

#include "exports/root_rename.h"

namespace emrclient::chart_text {

namespace {

// What the serializer's formatter writes for a character it escapes; nothing for one it
// writes as it is.
std::u16string_view TextEscape(char16_t unit) {
    switch (unit) {
        case u'&':
            return u"&amp;";
        case u'<':
            return u"&lt;";
        case u'>':
            return u"&gt;";
        case u'\r':
            return u"&#xD;";
        default:
            return {};
    }
}

// An attribute value's & < " and the three white space characters its normalisation would
// change.
std::u16string_view AttributeEscape(char16_t unit) {
    switch (unit) {
        case u'&':
            return u"&amp;";
        case u'<':
            return u"&lt;";
        case u'"':
            return u"&quot;";
        case u'\n':
            return u"&#xA;";
        case u'\r':
            return u"&#xD;";
        case u'\t':
            return u"&#x9;";
        default:
            return {};
    }
}

// Copies unescaped stretches whole and breaks only where escape returns a replacement. With the
// text escape, "a<b" goes out as "a", "&lt;" and "b". An empty replacement means the unit stays as
// it is, so escape can never be used to drop a unit.
template <typename Escape>
void PutEscaped(RunWriter& out, std::u16string_view text, Escape escape) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::u16string_view replacement = escape(text[i]);
        if (!replacement.empty()) {
            out.Put(text.substr(plain, i - plain));
            out.Put(replacement);
            plain = i + 1;
        }
    }
    // The tail after the last escaped unit. When that unit ended the text, plain equals the size
    // and substr gives an empty view instead of throwing.
    out.Put(text.substr(plain));
}

bool ByName(const Attribute& one, const Attribute& other) {
    return one.name < other.name;
}

// The name goes out unescaped, which holds because an XML name cannot contain &, < or a quote.
void PutMark(RunWriter& out, std::u16string_view name) {
    out.Put(u" xid=\"");
    out.Put(name);
    out.Put(u'"');
}

void PutAttribute(RunWriter& out, const Attribute& attribute) {
    out.Put(u' ');
    out.Put(attribute.name);
    out.Put(u"=\"");
    PutEscaped(out, attribute.value, AttributeEscape);
    out.Put(u'"');
}

}  // namespace

void PutDeclaration(RunWriter& out, bool standalone) {
    out.Put(u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"");
    out.Put(standalone ? u"yes" : u"no");
    out.Put(u"\" ?>");
}

void PutMarkup(RunWriter& out, std::u16string_view text, const Form& form) {
    // A cheap test that spares most text the copy below. It may let through text with nothing to
    // rename, but never skips text that has something.
    if (!form.renamesRoots || text.find(u"root") == std::u16string_view::npos) {
        out.Put(text);
        return;
    }
    // The renaming edits a string in place, and text is only a view, so it needs its own copy.
    WideString renamed(text);
    RenameRootElements(renamed);
    out.Put(renamed);
}

void PutText(RunWriter& out, std::u16string_view text) {
    PutEscaped(out, text, TextEscape);
}

void PutAttributes(RunWriter& out, std::u16string_view name, std::vector<Attribute>& attributes,
                   bool marked) {
    // Unmarked, an xid attribute is written like any other, with its own value, and isMark is not
    // read.
    if (!marked) {
        if (attributes.size() > 1) {
            std::sort(attributes.begin(), attributes.end(), ByName);
        }
        for (const Attribute& attribute : attributes) {
            PutAttribute(out, attribute);
        }
        return;
    }
    // Most elements of a chart have no attribute or one.
    if (attributes.empty()) {
        PutMark(out, name);
        return;
    }
    // One attribute needs no sort and no added entry. A lone xid goes to the general path, where
    // the mark replaces it.
    if (attributes.size() == 1 && attributes[0].name != kMarkName) {
        // Keeps name order by hand: "id" sorts before "xid", so the mark follows it, while
        // "xml:lang" sorts after, so the mark comes first.
        const bool markFirst = std::u16string_view(kMarkName) < attributes[0].name;
        if (markFirst) {
            PutMark(out, name);
        }
        PutAttribute(out, attributes[0]);
        if (!markFirst) {
            PutMark(out, name);
        }
        return;
    }
    bool hasMark = false;
    for (Attribute& attribute : attributes) {
        if (attribute.name == kMarkName) {
            attribute.isMark = true;
            hasMark = true;
        }
    }
    if (!hasMark) {
        // Sorting then puts the mark in its place. The entry stays in the caller's vector after
        // the call.
        attributes.push_back({kMarkName, name, true});
    }
    std::sort(attributes.begin(), attributes.end(), ByName);
    for (const Attribute& attribute : attributes) {
        // The attribute's own value is ignored here, so an xid from the document gives way to the
        // element's name.
        if (attribute.isMark) {
            PutMark(out, name);
        } else {
            PutAttribute(out, attribute);
        }
    }
}

}  // namespace emrclient::chart_text
