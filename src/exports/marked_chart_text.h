// SPDX-License-Identifier: Apache-2.0
// The pieces of a marked chart's text as the tree's serializer writes them, for the writers
// that make the chart without a tree (exports/marked_chart_writer.h, exports/plain_chart_writer.h):
// the declaration, start tags with their attributes and mark, and the escapes of character data
// and of attribute values.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"
#include "platform/wide_string.h"
#include "text/utf16_sink.h"

namespace emrclient::chart_text {

inline constexpr char16_t kMarkName[] = u"xid";

// What a writer makes of a document.
struct Form {
    // Every element given its mark.
    bool marked;
    // The declaration and the nodes around the document element; else the document element
    // alone, as the tree writes that element by itself.
    bool wholeDocument;
    // Root elements renamed in the text as exports/root_rename.h renames them: every element
    // named root (its mark keeps the name it had), and "<root" and "</root>" inside comments,
    // instructions and CDATA sections.
    bool renamesRoots;
};
// The temperature chart, as InitParser2 type 6 gives it.
inline constexpr Form kChart{true, true, false};
// A part of the composite record: the chart's document element, marked, or the base record's.
inline constexpr Form kMarkedElement{true, false, true};
inline constexpr Form kElement{false, false, true};

// An element's name as the form writes it.
inline std::u16string_view WrittenName(std::u16string_view name, const Form& form) {
    return form.renamesRoots && name == u"root" ? u"sub_root" : name;
}

// The text gathered into runs before it goes to the sink: it comes a few units at a time.
class RunWriter {
  public:
    explicit RunWriter(Utf16Sink& sink) : sink_(sink) {}

    void Put(std::u16string_view units) {
        if (used_ + units.size() > kRunUnits) {
            Flush();
            if (units.size() > kRunUnits) {
                sink_.Put(units.data(), units.size());
                return;
            }
        }
        std::char_traits<char16_t>::copy(run_.get() + used_, units.data(), units.size());
        used_ += units.size();
    }
    void Put(char16_t unit) {
        if (used_ == kRunUnits) {
            Flush();
        }
        run_[used_++] = unit;
    }
    void Flush() {
        if (used_ != 0) {
            sink_.Put(run_.get(), used_);
            used_ = 0;
        }
    }

  private:
    static constexpr std::size_t kRunUnits = settings::kAnsiEncoderRunUnits;
    Utf16Sink& sink_;
    std::size_t used_ = 0;
    // Left unfilled: only the units put are read.
    std::unique_ptr<char16_t[]> run_{new char16_t[kRunUnits]};
};

// "<?xml version="1.0" encoding="UTF-16" standalone="no" ?>", or with "yes".
void PutDeclaration(RunWriter& out, bool standalone);

// Character data with & < > and CR escaped (a parse would take a CR for a line end).
void PutText(RunWriter& out, std::u16string_view text);

// The text of a comment, an instruction or a CDATA section as the form writes it.
void PutMarkup(RunWriter& out, std::u16string_view text, const Form& form);

// One attribute of a start tag, or the mark (its value then being the element's name).
struct Attribute {
    std::u16string_view name;
    std::u16string_view value;
    bool isMark;
};

// The attributes of an element named name, as the tree writes them: in the order of their
// names compared unit by unit, which the tree's attribute map keeps, each as ' name="value"'
// with the value's & < " TAB LF and CR escaped. When marked, an xid attribute among them
// becomes the mark, or the mark is added. Reorders attributes.
void PutAttributes(RunWriter& out, std::u16string_view name, std::vector<Attribute>& attributes,
                   bool marked);

}  // namespace emrclient::chart_text
