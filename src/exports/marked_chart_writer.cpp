// SPDX-License-Identifier: Apache-2.0
#include "exports/marked_chart_writer.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include "exports/marked_chart_text.h"
#include "exports/plain_chart_writer.h"
#include "platform/settings.h"
#include "text/native_utf16.h"
#include "text/sax_buffer_reader.h"

namespace emrclient {

namespace {

using namespace xercesc;
using Outcome = MarkedChartOutcome;
using chart_text::RunWriter;

bool HasColon(const XMLCh* name) {
    return XMLString::indexOf(name, u':') >= 0;
}

// Whether the tree would take the name for a node it makes. The tree checks the names of the
// elements, attributes and instructions it makes with a table of its own, which refuses some
// the scanner lets through, and then throws instead of building.
bool TreeTakesName(const XMLCh* name) {
    return XMLChar1_0::isValidName(name);
}

// Whether anything but white space, comments and instructions may come before the root
// element: a DOCTYPE, or text the parse rejects anyway. Looked at up to the first start tag.
bool PrologDeclaresMore(std::u16string_view text) {
    std::size_t at = 0;
    while ((at = text.find(u'<', at)) != std::u16string_view::npos) {
        const std::u16string_view rest = text.substr(at);
        std::u16string_view end;
        if (rest.substr(0, 4) == u"<!--") {
            end = u"-->";
        } else if (rest.substr(0, 2) == u"<?") {
            end = u"?>";
        } else {
            return rest.substr(0, 2) == u"<!";
        }
        at = text.find(end, at + 2);
        if (at == std::u16string_view::npos) {
            return false;
        }
    }
    return false;
}

// Follows the scanner's events as the DOM parser builds its tree from them, and writes each
// node as the serializer would once the tree were whole. The one thing a node's writing waits
// for is whether an element has children: its start tag stays open until the next event.
class ChartWrite final : public XMLDocumentHandler {
  public:
    ChartWrite(Utf16Sink& sink, const chart_text::Form& form) : out_(sink), form_(form) {}

    Outcome Run(const WideString& text) {
        if (PrologDeclaresMore(text)) {
            return Outcome::NeedsTree;
        }
        const auto byteLength = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), byteLength, u"",
                                 /*adoptBuffer=*/false);
        // Named on the input source, the encoding wins over any a declaration names.
        source.setEncoding(kNativeUtf16);
        const SaxBufferReader::Outcome parsed = reader_.Parse(source, byteLength);
        if (ended_) {
            return outcome_;
        }
        if (parsed == SaxBufferReader::Outcome::OverBudget ||
            parsed == SaxBufferReader::Outcome::TooDeep) {
            return Outcome::NoDocument;
        }
        // What a fatal error left open the tree holds as it was built: written whole.
        PutDeclaration();
        while (!openStarts_.empty()) {
            CloseElement();
        }
        out_.Flush();
        return Outcome::Written;
    }

    // ---- The scanner's events.
    void XMLDecl(const XMLCh* version, const XMLCh*, const XMLCh* standalone,
                 const XMLCh*) override {
        if (version != nullptr && *version != 0 &&
            !XMLString::equals(version, XMLUni::fgVersion1_0)) {
            End(Outcome::NeedsTree);
        }
        standalone_ = standalone != nullptr && XMLString::equals(standalone, XMLUni::fgYesString);
    }

    void startElement(const XMLElementDecl& declaration, const unsigned int, const XMLCh*,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count,
                      const bool isEmpty, const bool) override {
        if (ended_) {
            return;
        }
        if (++depth_ > settings::kMaxElementDepth) {
            End(Outcome::NoDocument);
            return;
        }
        const XMLCh* name = declaration.getFullName();
        if (HasColon(name) || !TreeTakesName(name)) {
            End(Outcome::NeedsTree);
            return;
        }
        BeforeChild();
        out_.Put(u'<');
        out_.Put(chart_text::WrittenName(name, form_));
        if (!CollectAttributes(attributes, count)) {
            End(Outcome::NeedsTree);
            return;
        }
        chart_text::PutAttributes(out_, name, attributes_, form_.marked);
        if (isEmpty) {
            out_.Put(u"/>");
            --depth_;
            return;
        }
        openStarts_.push_back(openNames_.size());
        openNames_.append(name);
        tagOpen_ = true;
    }

    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh*) override {
        if (!ended_) {
            CloseElement();
        }
    }

    void docCharacters(const XMLCh* chars, const XMLSize_t length, const bool cdata) override {
        // Outside the root element the tree keeps no text.
        if (ended_ || openStarts_.empty()) {
            return;
        }
        BeforeChild();
        const std::u16string_view text(chars, length);
        if (cdata) {
            out_.Put(u"<![CDATA[");
            chart_text::PutMarkup(out_, text, form_);
            out_.Put(u"]]>");
        } else {
            chart_text::PutText(out_, text);
        }
    }
    void ignorableWhitespace(const XMLCh* chars, const XMLSize_t length,
                             const bool cdata) override {
        docCharacters(chars, length, cdata);
    }

    void docComment(const XMLCh* comment) override {
        if (ended_ || !Written()) {
            return;
        }
        BeforeChild();
        out_.Put(u"<!--");
        chart_text::PutMarkup(out_, comment, form_);
        out_.Put(u"-->");
    }

    void docPI(const XMLCh* target, const XMLCh* data) override {
        // The tree makes the instruction wherever it stands, written or not.
        if (!ended_ && !TreeTakesName(target)) {
            End(Outcome::NeedsTree);
        }
        if (ended_ || !Written()) {
            return;
        }
        BeforeChild();
        out_.Put(u"<?");
        out_.Put(target);
        if (*data != 0) {
            out_.Put(u' ');
            chart_text::PutMarkup(out_, data, form_);
        }
        out_.Put(u"?>");
    }

    void startEntityReference(const XMLEntityDecl&) override { End(Outcome::NeedsTree); }
    void endEntityReference(const XMLEntityDecl&) override {}
    void startDocument() override {}
    void endDocument() override {}
    void resetDocument() override {}

    void End(Outcome outcome) {
        if (!ended_) {
            ended_ = true;
            outcome_ = outcome;
            reader_.Stop();
        }
    }

  private:
    // Whether a node here is written: outside the document element only for the whole
    // document.
    bool Written() const { return form_.wholeDocument || !openStarts_.empty(); }

    // The serializer writes the declaration before the document's first child.
    void PutDeclaration() {
        if (!declared_ && form_.wholeDocument) {
            declared_ = true;
            chart_text::PutDeclaration(out_, standalone_);
        }
    }

    // An element's attributes, or false for one the tree would write otherwise: a namespace
    // declaration, a name with a prefix, or one a DTD gave.
    bool CollectAttributes(const RefVectorOf<XMLAttr>& attributes, XMLSize_t count) {
        attributes_.clear();
        for (XMLSize_t i = 0; i < count; ++i) {
            const XMLAttr* attribute = attributes.elementAt(i);
            const XMLCh* attributeName = attribute->getQName();
            if (HasColon(attributeName) || !TreeTakesName(attributeName) ||
                XMLString::equals(attributeName, XMLUni::fgXMLNSString) ||
                !attribute->getSpecified()) {
                return false;
            }
            attributes_.push_back({attributeName, attribute->getValue(), false});
        }
        return true;
    }

    // A node comes: the declaration is due, and so is the end of an open start tag.
    void BeforeChild() {
        PutDeclaration();
        if (tagOpen_) {
            out_.Put(u'>');
            tagOpen_ = false;
        }
    }

    void CloseElement() {
        const std::size_t start = openStarts_.back();
        if (tagOpen_) {
            out_.Put(u"/>");
            tagOpen_ = false;
        } else {
            out_.Put(u"</");
            out_.Put(chart_text::WrittenName(std::u16string_view(openNames_).substr(start), form_));
            out_.Put(u'>');
        }
        openNames_.resize(start);
        openStarts_.pop_back();
        --depth_;
    }

    // What the SAX2 side reports: a DTD, and errors and warnings that are not fatal, leave the
    // document to the tree. The scanner stops at its first fatal error, as it does for the
    // tree, and what was built up to it stands.
    class Reports final : public DefaultHandler {
      public:
        explicit Reports(ChartWrite& write) : write_(write) {}
        void startDTD(const XMLCh*, const XMLCh*, const XMLCh*) override { LeaveToTree(); }
        void warning(const SAXParseException&) override { LeaveToTree(); }
        void error(const SAXParseException&) override { LeaveToTree(); }
        void fatalError(const SAXParseException&) override {}

      private:
        void LeaveToTree() { write_.End(Outcome::NeedsTree); }
        ChartWrite& write_;
    };

    RunWriter out_;
    const chart_text::Form form_;
    std::vector<chart_text::Attribute> attributes_;
    bool declared_ = false;
    bool standalone_ = false;
    bool tagOpen_ = false;
    unsigned depth_ = 0;
    // The names of the open elements, one after another, and where each starts.
    WideString openNames_;
    std::vector<std::size_t> openStarts_;
    bool ended_ = false;
    Outcome outcome_ = Outcome::Written;
    Reports reports_{*this};
    // Last, as it refers to this handler.
    SaxBufferReader reader_{reports_, reports_, MakeObservers()};

    SaxBufferReader::Observers MakeObservers() {
        SaxBufferReader::Observers observers;
        observers.errors = &reports_;
        observers.documentEvents = this;
        return observers;
    }
};

}  // namespace

MarkedChartOutcome WriteMarkedChartOnePass(const WideString& dayRecord, Utf16Sink& out,
                                           const chart_text::Form& form) {
    return ChartWrite(out, form).Run(dayRecord);
}

MarkedChartOutcome WriteWithoutTree(const WideString& text, Utf16Sink& out,
                                    const chart_text::Form& form,
                                    const std::function<void()>& restart) {
    if (WritePlainMarkedChart(text, out, form)) {
        return Outcome::Written;
    }
    restart();
    const Outcome outcome = WriteMarkedChartOnePass(text, out, form);
    if (outcome != Outcome::Written) {
        restart();
    }
    return outcome;
}

}  // namespace emrclient
