// SPDX-License-Identifier: Apache-2.0
#include "exports/xid_text_reader.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/settings.h"
#include "text/ansi_text_pieces.h"
#include "text/native_utf16.h"
#include "text/nesting_rise.h"
#include "text/sax_buffer_reader.h"

namespace emrclient {

namespace {

using namespace xercesc;
using Outcome = XidReading::Outcome;
// MaxNestingRise of the text after its first units units, or nothing when it cannot be told.
using RestRise = std::function<std::optional<std::size_t>(std::size_t units)>;

// Follows the parse event by event as XmlBufferDocument's tree and depth limit would, keeping
// only the matching element's text. The first outcome decided ends the read; the events the
// parser still delivers from the token it was reading change nothing.
class XidTextRead final : public DefaultHandler {
  public:
    XidTextRead(RestRise& restRise, const WideString& value) : restRise_(restRise), value_(value) {}

    // The read of source, utf16Bytes at least the bytes of its units.
    XidReading Run(const InputSource& source, std::uint32_t utf16Bytes) {
        const SaxBufferReader::Outcome parsed = reader_.Parse(source, utf16Bytes);
        if (!ended_) {
            // Without a DTD a tree costs far less than the bound; the tree's parse, which
            // holds more than this one, would have failed as well.
            outcome_ = parsed == SaxBufferReader::Outcome::OverBudget || !sawElement_
                           ? Outcome::NoDocument
                           : Outcome::Text;
        }
        if (outcome_ != Outcome::Text) {
            return XidReading{outcome_, WideString()};
        }
        return XidReading{outcome_, std::move(content_)};
    }

    // As XmlBufferDocument's depth limit counts: every element when it opens, the one past
    // the limit ending the parse without a document.
    void startElement(const XMLCh*, const XMLCh*, const XMLCh*,
                      const Attributes& attributes) override {
        if (ended_) {
            return;
        }
        if (++depth_ > settings::kMaxElementDepth) {
            End(Outcome::NoDocument);
            return;
        }
        sawElement_ = true;
        if (!found_ && matchDepth_ == 0) {
            // By qualified name, as DOMElement::getAttribute looks it up.
            const XMLCh* xid = attributes.getValue(u"xid");
            if (value_ == (xid != nullptr ? xid : u"")) {
                matchDepth_ = depth_;
            }
        }
    }

    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override {
        if (ended_) {
            return;
        }
        const bool matchEnds = matchDepth_ != 0 && depth_ == matchDepth_;
        if (depth_ > 0) {
            --depth_;
        }
        if (matchEnds) {
            matchDepth_ = 0;
            found_ = true;
            if (!LaterTextCanOverflow()) {
                End(Outcome::Text);
            }
        }
    }

    void characters(const XMLCh* chars, const XMLSize_t length) override {
        if (!ended_ && matchDepth_ != 0) {
            content_.append(chars, length);
        }
    }
    // Whitespace the DOM keeps as text too.
    void ignorableWhitespace(const XMLCh* chars, const XMLSize_t length) override {
        characters(chars, length);
    }

    // Only a DTD with a subset is reported; a bare <!DOCTYPE name> declares nothing.
    void startDTD(const XMLCh*, const XMLCh*, const XMLCh*) override { End(Outcome::NeedsTree); }
    void warning(const SAXParseException&) override { End(Outcome::NeedsTree); }
    void error(const SAXParseException&) override { End(Outcome::NeedsTree); }
    // Nothing to do: the scanner stops at its first fatal error, as it does for the DOM, and
    // what was read up to it stands, as the tree built up to it does.
    void fatalError(const SAXParseException&) override {}

  private:
    // The DOM document takes only the versions it knows and fails the parse for any other the
    // scanner lets through ("1.5" reads as 1.0); that failure is left to the tree.
    void CheckVersion(const XMLCh* version) {
        if (*version != 0 && !XMLString::equals(version, XMLUni::fgVersion1_0) &&
            !XMLString::equals(version, XMLUni::fgVersion1_1)) {
            End(Outcome::NeedsTree);
        }
    }

    void End(Outcome outcome) {
        if (!ended_) {
            ended_ = true;
            outcome_ = outcome;
            reader_.Stop();
        }
    }

    // Whether a later start tag could take the parse past the depth limit, which would leave
    // no document whatever came before. A fatal error later changes nothing: the tree built up
    // to it holds the complete match. The parser stands just past the end tag's '>'; the level
    // added covers a scan that would start at the end tag itself and count it as a close.
    // A rise that cannot be told counts as one that can overflow: the reader reads on.
    bool LaterTextCanOverflow() const {
        const auto offset = static_cast<std::size_t>(reader_.SourceOffset() / sizeof(char16_t));
        const std::optional<std::size_t> rise = restRise_(offset);
        return !rise || depth_ + *rise + 1 > settings::kMaxElementDepth;
    }

    RestRise& restRise_;
    const WideString& value_;
    unsigned depth_ = 0;
    bool sawElement_ = false;
    bool found_ = false;
    // The depth of the matching element while it is open; 0 when none is.
    unsigned matchDepth_ = 0;
    WideString content_;
    bool ended_ = false;
    Outcome outcome_ = Outcome::Text;
    // Last, as it refers to this handler.
    SaxBufferReader reader_{
        *this, *this, {this, [this](const XMLCh* version) { CheckVersion(version); }, true}};
};

// The read of one text, given as an input source, utf16Bytes at least the bytes of its units.
XidReading Read(const InputSource& source, std::uint32_t utf16Bytes, RestRise restRise,
                const WideString& value) {
    return XidTextRead(restRise, value).Run(source, utf16Bytes);
}

}  // namespace

XidReading ReadXidTextOnePass(const WideString& text, const WideString& value) {
    const auto byteLength = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), byteLength, u"",
                             /*adoptBuffer=*/false);
    // Named on the input source, the encoding wins over any a declaration in the text names.
    source.setEncoding(kNativeUtf16);
    const std::u16string_view whole(text);
    return Read(
        source, byteLength,
        [whole](std::size_t units) -> std::optional<std::size_t> {
            return MaxNestingRise(whole.substr(std::min(units, whole.size())));
        },
        value);
}

// The memory bound is the one of the bytes' count of units at most; it only matters for a
// text with a DTD, which this reader leaves to the tree (made of the whole text's units).
XidReading ReadXidTextOnePass(AnsiTextInPieces& text, const WideString& value) {
    const std::unique_ptr<InputSource> source = text.MakeInputSource();
    const auto byteLength = static_cast<std::uint32_t>(
        std::min<std::size_t>(text.MaxUtf16Bytes(), std::numeric_limits<std::uint32_t>::max()));
    return Read(
        *source, byteLength, [&text](std::size_t units) { return text.RiseAfter(units); }, value);
}

}  // namespace emrclient
