// SPDX-License-Identifier: Apache-2.0
// A one-pass reader for the plain XML that replies almost always are, at a fraction of a
// general parser's cost: a UTF-8 document element with ASCII names, attributes, character data,
// the five predefined entity references and character references, and nothing after it but
// white space.
//
// It accepts only texts that Xerces-C, namespaces on and no DTD, reads as a whole, and then
// delivers the events that parse delivers (its character data merged). Anything else (a comment,
// a processing instruction, CDATA, a DOCTYPE, a name outside ASCII, the reserved prefixes, an
// error of any kind, more attributes in a tag or namespace bindings in force than it compares
// one by one, and a few legal forms it leaves to the general parser to judge) makes it
// give up: the caller then reads the text with that parser. Giving up is never an answer about
// the text, so the cases it leaves alone need no rules of their own here.
//
// What it saves, counted in instructions (callgrind, bench/plain_scanner_bench): the
// ParseResponse of a 1.3 KB reply with a 1 KB record takes 23,520 instructions through the
// scanner and 114,519 through the SAX2 reader (0.21 of them), its CPU time 0.13 to 0.14.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace emrclient {

class PlainXmlEvents {
  public:
    virtual void StartElement(std::u16string_view qualifiedName) = 0;
    virtual void EndElement() = 0;
    // Character data of the open element, line ends normalised and references replaced. One run
    // of text between two tags may come in several pieces.
    virtual void Characters(std::u16string_view text) = 0;

  protected:
    ~PlainXmlEvents() = default;
};

class PlainXmlScanner {
  public:
    // True when text is plain XML and every event was delivered. False when the scanner gave
    // up; the events may then have gone as far as some point in the text. An exception of the
    // handler ends the scan and passes to the caller.
    bool Scan(std::string_view text, PlainXmlEvents& events);

    // Bytes the scanner keeps between scans: its stacks as deep and wide as the texts made them.
    std::size_t heldBytes() const;

  private:
    struct Open {
        std::string_view qualifiedName;
        // Namespace bindings in force before the element's own.
        std::size_t outerBindings;
    };
    struct Binding {
        std::string_view prefix;
    };
    struct Attribute {
        std::string_view qualifiedName;
        std::string_view prefix;
        std::string_view localName;
    };
    struct Name {
        std::string_view qualified;
        std::string_view prefix;
        std::string_view local;
    };

    bool StartTag();
    bool EndTag();
    bool Content();
    bool ReadName(Name& name);
    bool ReadAttributeValue(std::string_view& value, bool& hasReference);
    bool NoteAttribute(const Name& name, std::string_view value, bool hasReference);
    bool AttributesResolve() const;
    bool Bound(std::string_view prefix) const;
    void SkipSpace();
    // White space, then c, which is taken; false when c is not there.
    bool SpaceThen(unsigned char c);
    void Flush();
    std::u16string_view Wide(std::string_view ascii);

    const unsigned char* p_ = nullptr;
    const unsigned char* end_ = nullptr;
    PlainXmlEvents* events_ = nullptr;
    std::vector<Open> open_;
    std::vector<Binding> bindings_;
    std::vector<Attribute> attributes_;
    // Character data on its way to the handler, and a name widened for it.
    std::vector<char16_t> text_;
    std::size_t textUnits_ = 0;
    std::u16string name_;
};

}  // namespace emrclient
